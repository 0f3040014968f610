// The terminal window's dialogs as the program shows them; tests put scripted answers in their
// place.
#include "terminal/ui/TermDialogs.h"
#include "platform/qt/FileNames.h"
#include "terminal/Scrollback.h"

#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QInputDialog>
#include <QStringList>

void ShowAndRaise(QWidget* window) {
    if (!window) return;
    window->show();
    window->raise();
    window->activateWindow();
}

const char* const SendFileFilter = "All Files|*.*|Marrow BASIC|*.mwb|Hex Files|*.hex|Forth Files|*.fth";

std::optional<std::string> DefaultPickSendFile(QWidget* parent, const std::string& filter, int& filterIndex,
                                               const std::string& folder) {
    // "Name|pattern|Name|pattern" as Qt writes it: "Name (pattern);;Name (pattern)".
    QStringList parts = QString::fromLatin1(filter.c_str()).split('|');
    QStringList entries;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + " (" + parts[i + 1] + ")";
    QFileDialog dialog(parent, QString(), QFile::decodeName(folder.c_str()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(entries);
    if (filterIndex >= 1 && filterIndex <= entries.size()) dialog.selectNameFilter(entries[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    filterIndex = static_cast<int>(entries.indexOf(dialog.selectedNameFilter())) + 1;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

std::optional<std::string> DefaultPickLogFile(QWidget* parent, const std::string& suggested) {
    // A folder not there yet would leave the chooser in the working folder, and the suggested
    // name would be taken there; the log would make the folder anyway.
    const QString path = PathToQt(suggested);
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The log is appended to: choosing a file that exists is no reason to ask.
    QString chosen =
        QFileDialog::getSaveFileName(parent, "Log session to file", path, "Log files (*.log);;All Files (*)",
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (chosen.isEmpty()) return std::nullopt;
    return PathFromQt(chosen);
}

std::optional<int> DefaultPickScrollback(QWidget* parent, int current) {
    bool ok = false;
    int lines = QInputDialog::getInt(parent, "Scrollback lines", "Lines the terminal pane keeps:", current,
                                     ScrollbackMin, ScrollbackMax, 10000, &ok);
    if (!ok) return std::nullopt;
    return lines;
}

bool DefaultPickFont(QFont& font, QColor& colour) {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font, nullptr, "Font");
    if (ok) font = chosen;
    (void)colour; // Qt's font dialog has no colour; the pane keeps its font colour
    return ok;
}

namespace {
bool PickColour(QColor& colour, const char* title) {
    QColor chosen = QColorDialog::getColor(colour, nullptr, title);
    if (!chosen.isValid()) return false;
    colour = chosen;
    return true;
}
} // namespace

bool DefaultPickColour(QColor& colour) {
    return PickColour(colour, "Background");
}

bool DefaultPickFontColour(QColor& colour) {
    return PickColour(colour, "Text colour");
}
