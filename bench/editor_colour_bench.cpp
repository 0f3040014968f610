// Opens a 20,000-line Forth file in the editor window with 50,000 library words known, colours
// it whole through the pane, and types words into it, timing each step with the window shown.
//   editor_colour_bench [lines]
// Run it under a real X server (Xvfb) or with QT_QPA_PLATFORM=offscreen; the platform is printed.
#include "editor/ui/EditWindow.h"
#include "library/LibraryWordList.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

class NoDialogs : public Dialogs {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool AskYesNo(const std::string&) override { return false; }
};

WordTypeTable ForthTable() {
    WordTypeTable t;
    t.SetEntry(1, {1, ":", ";", Styles::Bold, Colours::Rgb(0, 0, 160)});
    t.SetEntry(2, {2, "variable", "#13", Styles::Bold, Colours::Rgb(160, 64, 0)});
    t.SetEntry(3, {3, "constant", "#13", Styles::Bold, Colours::Rgb(128, 0, 128)});
    t.SetEntry(14, {14, "immediate", "#13", Styles::Italic, Colours::Rgb(176, 0, 0)});
    t.SetEntry(20, {20, "(", ")", Styles::Italic, Colours::Green});
    t.SetEntry(21, {21, "\\", "#13", Styles::Italic, Colours::Green});
    return t;
}

double Ms(QElapsedTimer& t) {
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void Settle() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int lineCount = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;

    QTemporaryDir dir;
    const std::string path = dir.filePath("big.fth").toStdString();
    {
        std::ofstream out(path, std::ios::binary);
        for (int i = 0; i < lineCount; ++i) {
            switch (i % 4) {
            case 0:
                out << ": word" << i << " ( n -- n' ) dup lib" << (i % 50000) << " + ;\r\n";
                break;
            case 1:
                out << "variable v" << i << " \\ a counter\r\n";
                break;
            case 2:
                out << "  lib" << (i * 7 % 50000) << " .\" text " << i << "\" cr\r\n";
                break;
            default:
                out << "\r\n";
            }
        }
    }

    // The library manager's word list, as a loaded library of 50,000 definitions fills it.
    LibraryWordList library;
    {
        std::vector<std::string> lines;
        for (int i = 0; i < 50000; ++i)
            lines.push_back(WordListLine("LIB" + std::to_string(i), 1));
        library.Assign(std::move(lines));
    }

    WordTypeTable table = ForthTable();
    ColouringState colouring;
    std::array<std::string, DefinerCount> definers{":", "constant", "variable", "", "", "", "", ""};
    std::array<std::uint8_t, DefinerCount> terms{59, 13, 13, 13, 13, 13, 13, 13};
    NoDialogs dialogs;
    TfrmEdit editor(table, colouring, definers, terms, dialogs);
    editor.isLibraryWord = [&](const std::string& w) {
        std::int32_t type = 0;
        return library.IsLibraryWord(w, type);
    };
    editor.resize(900, 700);
    editor.show();
    Settle();

    std::printf("platform: %s, %d lines, 50000 library words\n", qPrintable(QGuiApplication::platformName()),
                lineCount);

    QElapsedTimer t;
    t.start();
    if (!editor.OpenFile(path)) return 1;
    Settle();
    std::printf("open (read, show, colour whole, paint): %.1f ms\n", Ms(t));

    t.restart();
    editor.Highlight1Click();
    Settle();
    std::printf("Highlight (ColourAll through the pane, paint): %.1f ms\n", Ms(t));

    // Typing a word and a space, in the middle of the text and at its end.
    std::vector<double> keys;
    for (int where : {lineCount / 2, lineCount - 1}) {
        QTextCursor c(editor.rtEdit->document()->findBlockByNumber(where));
        c.movePosition(QTextCursor::EndOfBlock);
        editor.rtEdit->setTextCursor(c);
        editor.rtEdit->ensureCursorVisible();
        Settle();
        for (int n = 0; n < 40; ++n)
            for (char ch : std::string(" lib123 dup")) {
                t.restart();
                const int key = ch == ' ' ? Qt::Key_Space
                                : std::isdigit(static_cast<unsigned char>(ch))
                                    ? Qt::Key_0 + (ch - '0')
                                    : Qt::Key_A + (std::toupper(ch) - 'A');
                QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(QChar(ch)));
                QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(QChar(ch)));
                QApplication::sendEvent(editor.rtEdit, &press);
                QApplication::sendEvent(editor.rtEdit, &release);
                QCoreApplication::processEvents();
                keys.push_back(Ms(t));
            }
    }
    std::sort(keys.begin(), keys.end());
    std::printf("per key (%zu keys, with repaint): median %.2f ms, 99th %.2f ms, max %.2f ms\n", keys.size(),
                keys[keys.size() / 2], keys[keys.size() * 99 / 100], keys.back());
    return 0;
}
