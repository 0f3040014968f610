// The editor window with 50,000 library words known, timed with the window shown:
//   editor_colour_bench            every case below, each in a process of its own
//   editor_colour_bench lines [N]  a file of N lines (20,000): open, Highlight, typing
//   editor_colour_bench large [MB] a file of MB megabytes (15): open with the process's peak
//                                  memory, typing at its start, middle and end, Enter and
//                                  Backspace in its first line, then the same unwrapped
//   editor_colour_bench long [MB]  one line of MB megabytes (10): open, typing at its start,
//                                  middle and end, paging, Highlight, Send word, copy
//   editor_colour_bench edge [MB]  lines of 99,000 and 101,000 characters and a hex dump of MB
//                                  megabytes (1) without a space: the same
// Run it under a real X server (Xvfb) or with QT_QPA_PLATFORM=offscreen; the platform is printed.
#include "editor/ui/EditWindow.h"
#include "editor/ui/SourceLayout.h"
#include "library/LibraryWordList.h"
#include "platform/Dialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextBlock>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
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

double PeakMb() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;
}

// Line i of a Forth source that has a bit of everything the colouring knows.
std::string SourceLine(long i) {
    switch (i % 4) {
    case 0:
        return ": word" + std::to_string(i) + " ( n -- n' ) dup lib" + std::to_string(i % 50000) + " + ;";
    case 1:
        return "variable v" + std::to_string(i) + " \\ a counter";
    case 2:
        return "  lib" + std::to_string(i * 7 % 50000) + " .\" text " + std::to_string(i) + "\" cr";
    default:
        return {};
    }
}

struct Bench {
    QTemporaryDir dir;
    LibraryWordList library;
    WordTypeTable table = ForthTable();
    std::array<std::string, DefinerCount> definers{":", "constant", "variable", "", "", "", "", ""};
    std::array<std::uint8_t, DefinerCount> terms{59, 13, 13, 13, 13, 13, 13, 13};
    NoDialogs dialogs;
    std::unique_ptr<TfrmEdit> editor;

    Bench() {
        // The library manager's word list, as a loaded library of 50,000 definitions fills it.
        std::vector<std::string> lines;
        for (int i = 0; i < 50000; ++i)
            lines.push_back(WordListLine("LIB" + std::to_string(i), 1));
        library.Assign(std::move(lines));
        editor = std::make_unique<TfrmEdit>(table, definers, terms, dialogs);
        editor->isLibraryWord = [this](const std::string& w) {
            std::int32_t type = 0;
            return library.IsLibraryWord(w, type);
        };
        editor->resize(900, 700);
        editor->show();
        Settle();
    }

    std::string Path() const { return dir.filePath("big.fth").toStdString(); }

    // Opens the file, timed to the first paint; prints the time and the peak memory.
    bool Open(const char* what) {
        const double before = PeakMb();
        QElapsedTimer t;
        t.start();
        if (!editor->OpenFile(Path())) return false;
        Settle();
        std::printf("open%s (read, show, colour, paint): %.1f ms, peak %.0f MB (%.0f MB before)\n", what,
                    Ms(t), PeakMb(), before);
        return true;
    }

    // Sends one key to the pane and lets it repaint; the time it took.
    double Press(int key, const QString& text) {
        QElapsedTimer t;
        t.start();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(editor->rtEdit, &press);
        QApplication::sendEvent(editor->rtEdit, &release);
        QCoreApplication::processEvents();
        return Ms(t);
    }

    static void Report(const char* what, std::vector<double> keys) {
        std::sort(keys.begin(), keys.end());
        std::printf("%s (%zu keys, with repaint): median %.2f ms, 99th %.2f ms, max %.2f ms, peak %.0f MB\n",
                    what, keys.size(), keys[keys.size() / 2], keys[keys.size() * 99 / 100], keys.back(),
                    PeakMb());
    }

    void PlaceCaret(const std::function<QTextCursor(QTextDocument&)>& at) {
        editor->rtEdit->setTextCursor(at(*editor->rtEdit->document()));
        editor->rtEdit->ensureCursorVisible();
        Settle();
    }

    // Types a word and a space `rounds` times at the position `where` chooses, one timing a key.
    void Type(const char* where, const std::function<QTextCursor(QTextDocument&)>& at, int rounds = 40) {
        PlaceCaret(at);
        std::vector<double> keys;
        for (int n = 0; n < rounds; ++n)
            for (char ch : std::string(" lib123 dup")) {
                const int key = ch == ' ' ? Qt::Key_Space
                                : std::isdigit(static_cast<unsigned char>(ch))
                                    ? Qt::Key_0 + (ch - '0')
                                    : Qt::Key_A + (std::toupper(ch) - 'A');
                keys.push_back(Press(key, QString(QChar(ch))));
            }
        Report((std::string("typing ") + where).c_str(), std::move(keys));
    }

    // The look for the widest row that typing put off, done at once rather than in shares
    // between events once the typing pauses.
    void FindWidest() {
        auto* layout = qobject_cast<SourceLayout*>(editor->rtEdit->document()->documentLayout());
        if (!layout || layout->WidthSettled()) return;
        QElapsedTimer t;
        t.start();
        layout->SettleWidth();
        std::printf("widest row found again, all at once: %.1f ms\n", Ms(t));
    }

    // Splits the caret's line with Enter and joins it again with Backspace, `rounds` times.
    void SplitAndJoin(const char* where, int rounds = 100) {
        std::vector<double> enter, backspace;
        for (int n = 0; n < rounds; ++n) {
            enter.push_back(Press(Qt::Key_Return, "\r"));
            backspace.push_back(Press(Qt::Key_Backspace, "\b"));
        }
        Report((std::string("Enter ") + where).c_str(), std::move(enter));
        Report((std::string("Backspace ") + where).c_str(), std::move(backspace));
    }
};

QTextCursor AtStart(QTextDocument& doc) {
    return QTextCursor(doc.firstBlock());
}
QTextCursor AtMiddle(QTextDocument& doc) {
    QTextCursor c(&doc);
    c.setPosition(doc.characterCount() / 2);
    return c;
}
// Before the final line end, however the editor holds the line.
QTextCursor AtLongLineEnd(QTextDocument& doc) {
    QTextCursor c(doc.lastBlock().previous());
    c.movePosition(QTextCursor::EndOfBlock);
    return c;
}
QTextCursor AtEnd(QTextDocument& doc) {
    QTextCursor c(&doc);
    c.movePosition(QTextCursor::End);
    return c;
}

int Lines(int lineCount) {
    Bench b;
    {
        std::ofstream out(b.Path(), std::ios::binary);
        for (int i = 0; i < lineCount; ++i)
            out << SourceLine(i) << "\r\n";
    }
    std::printf("platform: %s, %d lines, 50000 library words\n", qPrintable(QGuiApplication::platformName()),
                lineCount);
    if (!b.Open("")) return 1;
    QElapsedTimer t;
    t.start();
    b.editor->Highlight1Click();
    Settle();
    std::printf("Highlight (ColourAll through the pane, paint): %.1f ms\n", Ms(t));
    b.Type("in the middle", [&](QTextDocument& doc) {
        QTextCursor c(doc.findBlockByNumber(lineCount / 2));
        c.movePosition(QTextCursor::EndOfBlock);
        return c;
    });
    b.Type("at the end", AtEnd);
    return 0;
}

int Large(int megabytes) {
    Bench b;
    const long bytes = static_cast<long>(megabytes) * 1000 * 1000;
    long written = 0, lines = 0;
    {
        std::ofstream out(b.Path(), std::ios::binary);
        while (written < bytes) {
            const std::string line = SourceLine(lines++) + "\r\n";
            out << line;
            written += static_cast<long>(line.size());
        }
    }
    std::printf("platform: %s, %ld bytes in %ld lines, 50000 library words\n",
                qPrintable(QGuiApplication::platformName()), written, lines);
    if (!b.Open("")) return 1;
    b.Type("at the start", AtStart);
    b.FindWidest();
    // In the first line, which the typing made the widest.
    b.SplitAndJoin("in the first line");
    b.Type("in the middle", AtMiddle);
    b.Type("at the end", AtEnd);
    // Without wrapping the widest line sets the horizontal scroll range.
    QElapsedTimer t;
    t.start();
    b.editor->WordWrap1Click();
    Settle();
    std::printf("wrap off (lay out again, paint): %.1f ms\n", Ms(t));
    b.Type("at the start, unwrapped", AtStart);
    b.FindWidest();
    b.SplitAndJoin("in the first line, unwrapped");
    b.FindWidest();
    return 0;
}

// One line of `bytes` bytes: Forth words, or a hex dump without a space.
long WriteLongLine(const std::string& path, long bytes, bool words, const std::string& before = {}) {
    std::ofstream out(path, std::ios::binary);
    out << before;
    long written = 0;
    for (long i = 0; written < bytes; ++i) {
        const std::string word =
            !words ? "0123456789ABCDEF" : (i % 3 == 0 ? "dup " : "lib" + std::to_string(i % 50000) + " ");
        out << word;
        written += static_cast<long>(word.size());
    }
    out << "\n";
    return written;
}

// What else a user does in a file with one long line: page through it, colour it again, send
// the definition it starts, copy it whole.
void UseLongLine(Bench& b) {
    b.PlaceCaret(AtStart);
    std::vector<double> down, up;
    for (int n = 0; n < 40; ++n)
        down.push_back(b.Press(Qt::Key_PageDown, QString()));
    for (int n = 0; n < 40; ++n)
        up.push_back(b.Press(Qt::Key_PageUp, QString()));
    Bench::Report("Page Down", std::move(down));
    Bench::Report("Page Up", std::move(up));
    QElapsedTimer t;
    t.start();
    b.editor->Highlight1Click();
    Settle();
    std::printf("Highlight (paint): %.1f ms\n", Ms(t));
    std::size_t sent = 0;
    b.editor->links.sendLines = [&sent](const std::vector<std::string>& lines, const std::string&, int) {
        for (const std::string& l : lines)
            sent += l.size();
    };
    t.restart();
    b.editor->Sendwordatcursor1Click();
    std::printf("Send word at cursor (%zu bytes to the engine): %.1f ms\n", sent, Ms(t));
    t.restart();
    b.editor->rtEdit->selectAll();
    b.editor->rtEdit->copy();
    Settle();
    std::printf("Select all, copy: %.1f ms\n", Ms(t));
}

int Long(int megabytes) {
    Bench b;
    const long bytes = static_cast<long>(megabytes) * 1000 * 1000;
    const long written = WriteLongLine(b.Path(), bytes, true, ": long ");
    std::printf("platform: %s, one line of %ld bytes\n", qPrintable(QGuiApplication::platformName()),
                written);
    if (!b.Open("")) return 1;
    const int rounds = 3;
    b.Type("at the start of the line", AtStart, rounds);
    b.Type("in the middle of the line", AtMiddle, rounds);
    b.Type("at the end of the line", AtLongLineEnd, rounds);
    UseLongLine(b);
    return 0;
}

// The lines on either side of the length past which a line is held in pieces and shown plain,
// and a hex dump of the long one's size without a space to break it at.
int Edge(int megabytes) {
    for (const auto& [length, words] :
         {std::pair{99000L, true}, {101000L, true}, {megabytes * 1000000L, false}}) {
        Bench b;
        const long written = WriteLongLine(b.Path(), length, words, "\\ before\r\n");
        std::printf("platform: %s, a line of %ld bytes of %s\n", qPrintable(QGuiApplication::platformName()),
                    written, words ? "Forth words" : "hex digits");
        if (!b.Open("")) return 1;
        b.Type("at the end of the line", AtLongLineEnd, 3);
        UseLongLine(b);
    }
    // The same hex dump pasted into a new text.
    Bench b;
    b.editor->New1Click();
    const std::string dump = std::string(static_cast<std::size_t>(megabytes) * 1000000, 'A');
    QElapsedTimer t;
    t.start();
    QGuiApplication::clipboard()->setText(
        QString::fromLatin1(dump.data(), static_cast<qsizetype>(dump.size())));
    b.editor->rtEdit->paste();
    Settle();
    std::printf("platform: %s, a line of %zu bytes pasted: %.1f ms\n",
                qPrintable(QGuiApplication::platformName()), dump.size(), Ms(t));
    b.Type("at the end of the pasted line", AtEnd, 3);
    UseLongLine(b);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        // Each case in a fresh process, so that each peak is its own.
        for (const char* mode : {"lines", "large", "long", "edge"}) {
            std::fflush(stdout);
            pid_t pid = fork();
            if (pid == 0) {
                execl("/proc/self/exe", argv[0], mode, static_cast<char*>(nullptr));
                _exit(127);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
        }
        return 0;
    }
    QApplication app(argc, argv);
    const int n = argc > 2 ? std::max(1, std::atoi(argv[2])) : 0;
    if (std::strcmp(argv[1], "lines") == 0) return Lines(n ? n : 20000);
    if (std::strcmp(argv[1], "large") == 0) return Large(n ? n : 15);
    if (std::strcmp(argv[1], "long") == 0) return Long(n ? n : 10);
    if (std::strcmp(argv[1], "edge") == 0) return Edge(n ? n : 1);
    std::fprintf(stderr, "usage: %s [lines [N] | large [MB] | long [MB] | edge [MB]]\n", argv[0]);
    return 2;
}
