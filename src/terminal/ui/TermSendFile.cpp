// The terminal window's file-sending commands: Send Text File, Re-Send and their progress.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/qt/Latin1.h"
#include "terminal/MainSettings.h"
#include "terminal/ui/TermWindow.h"
#include "transfer/TextFileSend.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTextEdit>

// Lets the user choose a text file or repeat the last one, and hands the sending to StartSend as a
// job. The job reports through sendProgress, which LineSent and FetchingWord also update as lines
// go out and words are fetched. Those updates pass through PaceSendProgress, which either draws at
// once or leaves the drawing to ProgressTimer. ShowSendProgress does the drawing and restarts the
// interval that the pacing measures.
const char* const SendFileFilter = "All Files|*.*|Marrow BASIC|*.mwb|Hex Files|*.hex|Forth Files|*.fth";

std::optional<std::string> DefaultPickSendFile(QWidget* parent, const std::string& filter, int& filterIndex,
                                               const std::string& folder) {
    // "Name|pattern|Name|pattern" as Qt writes it: "Name (pattern);;Name (pattern)".
    QStringList parts = QString::fromLatin1(filter.c_str()).split('|');
    QStringList entries;
    // Steps by name and pattern pairs; a last name without a pattern is dropped. "Hex Files|*.hex"
    // becomes "Hex Files (*.hex)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        entries << parts[i] + " (" + parts[i + 1] + ")";
    QFileDialog dialog(parent, QString(), QFile::decodeName(folder.c_str()));
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(entries);
    // filterIndex counts from 1, so 3 selects entries[2]. A value out of range leaves the dialog's
    // own first choice.
    if (filterIndex >= 1 && filterIndex <= entries.size()) dialog.selectNameFilter(entries[filterIndex - 1]);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    // A filter not found gives -1 + 1 = 0, which the range check above ignores next time. A
    // cancelled dialog returns earlier and leaves the index as it was.
    filterIndex = static_cast<int>(entries.indexOf(dialog.selectedNameFilter())) + 1;
    return QFile::encodeName(dialog.selectedFiles().front()).toStdString();
}

void TfrmTerm::SendTextFile1Click() {
    RunCommand(services_.dialogs, [this] {
        std::optional<std::string> picked =
            pickSendFile(SendFileFilter, dlgOpenFilterIndex, dlgOpenInitialDir);
        if (!picked) return;
        SetCurrentFileName(*picked);
        dlgOpenInitialDir = FolderPart(*picked);
        SendTextFile();
    });
}

void TfrmTerm::ReSendTextFile1Click() {
    RunCommand(services_.dialogs, [this] {
        if (CurrentFileName().empty()) {
            services_.dialogs.ShowMessage("No file to send");
            return;
        }
        SendTextFile();
    });
}

void TfrmTerm::SendFile(const std::string& path) {
    // While a send runs the current file stays the one being sent; Send Text File refuses.
    if (!SendRunning()) SetCurrentFileName(path);
    SendTextFile();
}

void TfrmTerm::SendTextFile() {
    RunCommand(services_.dialogs, [this] {
        // Read once and captured by value, so switching the mode later does not change a send
        // already started.
        const bool simple = actSimpleMode->isChecked();
        StartSend(
            [this, simple](SendContext& ctx, SessionCore& io) {
                TextFileDisplay display{[this] { messages_->Clear(); }, [this] { PaceSendProgress(); }};
                return ::SendTextFile(ctx, io, simple, sendProgress, std::move(display));
            },
            {}, !simple);
    });
}

void TfrmTerm::PaceSendProgress() {
    const std::int64_t now = services_.clock.NowMs();
    // Only a running send is held back: once it has ended, the final state is drawn without
    // waiting.
    if (sendProgress.Running() && now - lastProgressShown_ < ProgressShowMs) {
        ProgressTimer->SetEnabled(true); // the newest state then
        return;
    }
    ShowSendProgress();
}

void TfrmTerm::ShowSendProgress() {
    // This draw shows the newest state, so a pending timer draw is no longer needed.
    ProgressTimer->SetEnabled(false);
    lastProgressShown_ = services_.clock.NowMs();
    const bool running = sendProgress.Running();
    // A range of 0 to 0 would turn the bar into a busy indicator, so a total of 0 gives 0 to 1.
    ProgressBar1->setRange(0, std::max(1, sendProgress.Total()));
    if (ProgressBar1->value() != sendProgress.Sent()) {
        // A progress bar paints a new value at once, apart from the rest of the window's
        // changes: with its updates held back it is painted with them, in one pass.
        ProgressBar1->setUpdatesEnabled(false);
        ProgressBar1->setValue(sendProgress.Sent());
        ProgressBar1->setUpdatesEnabled(true);
    }
    ProgressBar1->setVisible(running);
    btnCancel->setVisible(running);
    ShowSendStatus(sendProgress.StatusText());
}

void TfrmTerm::LineSent(const SendState& send, std::int32_t line) {
    ProgressLineSent(sendProgress, send, line);
    PaceSendProgress();
}

void TfrmTerm::FetchingWord(const std::string& word, std::int32_t depth) {
    // Depth is passed on one higher: 0 becomes 1.
    sendProgress.Fetching(word, depth + 1);
    PaceSendProgress();
}
