#include "editor/TextFile.h"
#include "editor/ui/EditWindow.h"
#include "editor/ui/SourceText.h"
#include "editor/ui/ErrorLinks.h"
#include "platform/MessageLog.h"
#include "platform/SettingsFolder.h"
#include "support/FileBytes.h"
#include "support/ScriptedBoard.h"
#include "support/TestProgram.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStatusBar>
#include <QTest>
#include <QTextBlock>
#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The look the pane paints the character at a position with: the text's own format with the
// colouring's over it.
QTextCharFormat FormatAt(QPlainTextEdit* edit, int qtPos) {
    QTextCursor c(edit->document());
    c.setPosition(qtPos);
    c.setPosition(qtPos + 1, QTextCursor::KeepAnchor);
    QTextCharFormat look = c.charFormat();
    const QTextBlock b = edit->document()->findBlock(qtPos);
    const int at = qtPos - b.position();
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (r.start <= at && at < r.start + r.length) look.merge(r.format);
    return look;
}

// The editor as a user sees it, so that what is in view has been painted.
void ShowEditor(TfrmEdit& e) {
    e.show();
    QVERIFY(QTest::qWaitForWindowExposed(&e));
    QCoreApplication::processEvents();
}

void PutCaret(QPlainTextEdit* edit, int line, int column = 0) {
    QTextCursor c(edit->document()->findBlockByNumber(line));
    c.setPosition(c.position() + column);
    edit->setTextCursor(c);
}

// Where the 0-based column of a line is in the document, and where each of its pieces starts,
// for a line the editor holds as pieces: paragraphs that each but the last end in an invisible
// marker (a format character).
struct Pieces {
    std::vector<int> starts; // columns
    std::vector<QTextBlock> blocks;
};
Pieces PiecesOf(const QTextDocument& doc, int firstBlock) {
    Pieces out;
    int column = 0;
    for (QTextBlock b = doc.findBlockByNumber(firstBlock); b.isValid(); b = b.next()) {
        out.starts.push_back(column);
        out.blocks.push_back(b);
        const QString t = b.text();
        if (t.isEmpty() || t.back().category() != QChar::Other_Format) break;
        column += static_cast<int>(t.size()) - 1;
    }
    return out;
}
int PositionOf(const Pieces& p, int column) {
    std::size_t i = 0;
    while (i + 1 < p.starts.size() && p.starts[i + 1] <= column)
        ++i;
    return p.blocks[i].position() + column - p.starts[i];
}

struct Sent {
    std::vector<std::string> lines;
    std::string file;
    int firstLine = -1;
    int calls = 0;
};

// A fresh program whose editor records its sends instead of running them, with a folder for
// the files a test writes.
struct EditorFixture {
    TestProgram t;
    Sent sent;
    QTemporaryDir dir;
    TfrmEdit& e = *t.program->frmEdit;

    // recordSends false: the editor's sends run for real, through the engine on the fake link.
    explicit EditorFixture(bool recordSends = true) {
        // No modal box in a test: a file removed to see the save write it is written again.
        e.askOverwrite = [](const std::string&, bool) { return true; };
        e.askReload = [](const std::string&) { return false; };
        if (!recordSends) return;
        e.links.sendLines = [this](const std::vector<std::string>& lines, const std::string& file,
                                   int first) {
            sent.lines = lines;
            sent.file = file;
            sent.firstLine = first;
            ++sent.calls;
        };
    }
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }
    // Writes the file and opens it in the editor.
    std::string Open(const char* name, const std::string& bytes) {
        const std::string path = Path(name);
        WriteBytes(path, bytes);
        if (!e.OpenFile(path)) return {};
        return path;
    }
};

// The terminal window shown, its message pane, and a file for failure lines to name.
struct LinkBench {
    EditorFixture f;
    TfrmEdit& e = f.e;
    TfrmTerm& term = f.t.term();
    QPlainTextEdit* pane = term.rtMessages;
    std::string path = f.Path("blink.fth");
    explicit LinkBench(const std::string& text) {
        WriteBytes(path, text);
        term.show();
    }
};

} // namespace

class EditWindowTest : public QObject {
    Q_OBJECT

private slots:
    void startsEmptyWithTheGreetingOnlyAsPlaceholder() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        QCOMPARE(e.rtEdit->toPlainText(), QString());
        QCOMPARE(e.rtEdit->placeholderText(), QString("\nUse this editor at your own risk."));
        QVERIFY(e.IsUntitled());
        QVERIFY(!e.IsModified());
        QCOMPARE(e.windowTitle(), QString("ZUR Editor - Untitled"));
        QVERIFY(e.actWordWrap->isChecked());
        e.actWordWrap->trigger();
        QVERIFY(!e.actWordWrap->isChecked());
        QCOMPARE(e.rtEdit->lineWrapMode(), QPlainTextEdit::NoWrap);
        e.actWordWrap->trigger();
        QVERIFY(e.actWordWrap->isChecked());
        QCOMPARE(e.rtEdit->lineWrapMode(), QPlainTextEdit::WidgetWidth);

        QTest::keyClicks(e.rtEdit, ": sq dup * ;");
        QCOMPARE(e.windowTitle(), QString("ZUR Editor - Untitled *"));
        const std::string path = f.Path("b15.fth");
        e.pickSaveFile = [&](const std::string&) { return path; };
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), std::string(": sq dup * ;"));
        QCOMPARE(e.windowTitle(), QString("ZUR Editor - b15.fth"));
    }

    // Open and Save without edits gives the file's bytes back, whatever its line ends and
    // encoding; only CR, LF and CR LF break lines.
    void openAndSaveKeepsEveryKindOfFile() {
        struct Case {
            const char* name;
            std::string bytes;
        };
        const std::vector<Case> cases = {
            {"empty", ""},
            {"only LF", "\n"},
            {"only CR LF", "\r\n"},
            {"only CR", "\r"},
            {"LF", ": sq dup * ;\n\\ tail\n"},
            {"CR LF", ": sq dup * ;\r\n( a comment )\r\n"},
            {"CR", ": a ;\r: b ;\r"},
            {"no final line end", ": a ;\r\n: b ;"},
            {"blank lines only", "\n\n\n"},
            {"LF lines in a CR LF file", "a\r\nb\nc\r\nd\r\n"},
            {"CR LF lines in an LF file", "a\nb\r\nc\n"},
            {"CR CR LF", "a\r\r\nb\r\r\n"},
            {"LF CR", "a\n\rb\n\r"},
            {"a CR in an LF file", "a\rb\nc\n"},
            {"last line end differs", "a\r\nb\r\nc\n"},
            {"byte-order mark", "\xEF\xBB\xBF: a ;\r\n"},
            {"byte-order mark alone", "\xEF\xBB\xBF"},
            {"Latin-1", ": gr\xFC\xDF \xE9 ;\r\n"},
            {"Latin-1 NEL and no-break space", "a\x85"
                                               "b\xA0\n"},
            {"UTF-8", ": gr\xC3\xBC\xC3\x9F \xE2\x82\xAC ;\n"},
            {"UTF-8 beyond the BMP", "\xF0\x9F\x98\x80 .\n"},
            {"U+2028", "a\xE2\x80\xA8"
                       "b\n"},
            {"U+2029", "a\xE2\x80\xA9"
                       "b\r\n"},
            {"U+FDD0", "a\xEF\xB7\x90"
                       "b\n"},
            {"U+FDD1", "\xEF\xB7\x91"},
            {"U+2029 beside a private-use character", "\xEE\x80\x80\xE2\x80\xA9\xEE\x80\x81\n"},
            {"mark, UTF-8 and mixed ends", "\xEF\xBB\xBF\xC3\xBC\r\n\xC3\xBC\n\t\f x  \r"},
        };
        for (const auto& c : cases) {
            EditorFixture f;
            TfrmEdit& e = f.e;
            const std::string path = f.Path("kept.fth");
            WriteBytes(path, c.bytes);
            e.pickOpenFile = [&](const std::string&) { return path; };
            e.Open1Click();
            QCOMPARE(QString::fromStdString(f.t.term().CurrentFileName()), QString::fromStdString(path));
            QVERIFY2(e.windowTitle() == "ZUR Editor - kept.fth", c.name);
            QVERIFY2(!e.IsModified(), c.name);
            std::filesystem::remove(path);
            QVERIFY2(e.Save1Click(), c.name);
            QVERIFY2(ReadBytes(path) == c.bytes, c.name);
        }
    }

    void anEditedOrNewLineTakesTheFilesMostCommonLineEnd() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Open("mixed.fth", "a\nb\r\nc\nd\r\ne\r\n");
        QVERIFY(!path.empty());
        PutCaret(e.rtEdit, 2, 1);
        QTest::keyClicks(e.rtEdit, "x"); // "cx" was an LF line
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), std::string("a\nb\r\ncx\r\nd\r\ne\r\n"));
        // Undone, the line is as read again and keeps its own.
        e.rtEdit->undo();
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), std::string("a\nb\r\nc\nd\r\ne\r\n"));
        PutCaret(e.rtEdit, 0, 1);
        QTest::keyClick(e.rtEdit, Qt::Key_Return);
        QTest::keyClicks(e.rtEdit, "new");
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), std::string("a\nnew\r\nb\r\nc\nd\r\ne\r\n"));

        // A new text ends its lines as the platform does.
        e.New1Click();
        QTest::keyClicks(e.rtEdit, "a");
        QTest::keyClick(e.rtEdit, Qt::Key_Return);
        QTest::keyClicks(e.rtEdit, "b");
        const std::string fresh = f.Path("fresh.fth");
        e.pickSaveFile = [&](const std::string&) { return fresh; };
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(fresh), std::string("a") + LineEndBytes(PlatformLineEnd) + "b");
    }

    void latin1TextShowsItsCharacters() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Open("shown.fth", "\xFC\r\n");
        QVERIFY(!path.empty());
        QCOMPARE(e.rtEdit->document()->firstBlock().text(), QString(QChar(0xFC)));
        WriteBytes(path, "\xC3\xBC\r\n");
        QVERIFY(e.OpenFile(path));
        QCOMPARE(e.rtEdit->document()->firstBlock().text(), QString(QChar(0xFC)));
    }

    // Go to line offers the lines the status bar counts and reaches each of them.
    void goToLineOffersTheFilesLines() {
        struct Case {
            const char* name;
            std::string bytes;
            int lines;
        };
        const std::vector<Case> cases = {
            {"final.fth", "1\n2\n3\n4\n5\n6\n7\n", 7},
            {"crlf.fth", "1\r\n2\r\n", 2},
            {"nofinal.fth", "1\n2\n3", 3},
            {"blanklast.fth", "1\n\n", 2},
            {"empty.fth", "", 1},
        };
        for (const auto& c : cases) {
            EditorFixture f;
            TfrmEdit& e = f.e;
            QVERIFY2(!f.Open(c.name, c.bytes).empty(), c.name);
            std::vector<std::pair<int, int>> asked; // current, count
            int answer = 0;
            e.askLine = [&](int current, int count) {
                asked.emplace_back(current, count);
                return answer;
            };
            PutCaret(e.rtEdit, e.rtEdit->document()->blockCount() - 1); // on the paragraph after the end
            answer = c.lines;
            e.actGoToLine->trigger();
            QCOMPARE(asked.size(), 1u);
            QVERIFY2(asked[0].second == c.lines, c.name);
            QVERIFY2(asked[0].first == c.lines, c.name);
            QVERIFY2(e.rtEdit->textCursor().blockNumber() == c.lines - 1, c.name);
            QVERIFY2(f.t.dialogs.messages.empty(), c.name);
        }
        // Text typed after the final line end is a line of its own, and reachable.
        EditorFixture f;
        TfrmEdit& e = f.e;
        QVERIFY(!f.Open("typed.fth", "1\n2\n").empty());
        e.rtEdit->moveCursor(QTextCursor::End);
        QTest::keyClicks(e.rtEdit, "x");
        int offered = 0;
        e.askLine = [&](int, int count) {
            offered = count;
            return count;
        };
        e.actGoToLine->trigger();
        QCOMPARE(offered, 3);
        QCOMPARE(e.rtEdit->textCursor().block().text(), QString("x"));
    }

    void newThenSaveAsksForANameAndMakesItCurrent() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string old = f.Path("old.fth");
        WriteBytes(old, ": old ;\r\n");
        QVERIFY(e.OpenFile(old));
        e.New1Click();
        QVERIFY(e.IsUntitled());
        QTest::keyClicks(e.rtEdit, ": new ;");
        QVERIFY(e.IsModified());
        QVERIFY(e.windowTitle().endsWith("*"));
        const std::string chosen = f.Path("new.fth");
        int asked = 0;
        std::string startFolder;
        e.pickSaveFile = [&](const std::string& start) {
            ++asked;
            startFolder = start;
            return chosen;
        };
        QVERIFY(e.Save1Click());
        QCOMPARE(asked, 1);
        QCOMPARE(startFolder, f.dir.path().toStdString());    // the folder of the current file
        QCOMPARE(ReadBytes(old), std::string(": old ;\r\n")); // the old file is left alone
        QCOMPARE(ReadBytes(chosen), std::string(": new ;"));
        QCOMPARE(f.t.term().CurrentFileName(), chosen);
        QVERIFY(!e.IsModified());
    }

    void unsavedChangesAreAskedAboutAtOpenAndExit() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        std::vector<std::string> questions;
        TfrmEdit::SaveAnswer answer = TfrmEdit::SaveAnswer::Cancel;
        e.askSaveChanges = [&](const std::string& name) {
            questions.push_back(name);
            return answer;
        };
        // Nothing changed: no question, the program may end.
        QVERIFY(f.t.term().mayClose());
        QVERIFY(questions.empty());

        QTest::keyClicks(e.rtEdit, "dup");
        QVERIFY(!f.t.term().mayClose()); // Cancel keeps the program running
        QCOMPARE(questions.size(), std::size_t(1));

        int opened = 0;
        e.pickOpenFile = [&](const std::string&) {
            ++opened;
            return std::string();
        };
        e.Open1Click(); // Cancel again: no open dialog
        QCOMPARE(opened, 0);
        answer = TfrmEdit::SaveAnswer::Discard;
        e.Open1Click();
        QCOMPARE(opened, 1);
        QVERIFY(f.t.term().mayClose());
    }

    void filesThatCannotBeOpenedKeepThePane() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        QTest::keyClicks(e.rtEdit, "keep me");
        const QString before = e.rtEdit->toPlainText();
        const std::string nul = f.Path("nul.bin");
        WriteBytes(nul, std::string("ab\0cd", 5));
        const std::string folder = f.Path("folder");
        std::filesystem::create_directory(folder);
        for (const std::string& path : {f.Path("missing.fth"), nul, folder}) {
            f.t.dialogs.messages.clear();
            QVERIFY(!e.OpenFile(path));
            QCOMPARE(f.t.dialogs.messages.size(), std::size_t(1));
            QVERIFY(f.t.dialogs.messages[0].find(path) != std::string::npos);
            QCOMPARE(e.rtEdit->toPlainText(), before);
        }
        // A save that fails says so and keeps the text as unsaved.
        e.pickSaveFile = [&](const std::string&) { return f.Path("no/such/folder/x.fth"); };
        f.t.dialogs.messages.clear();
        QVERIFY(!e.Save1Click());
        QCOMPARE(f.t.dialogs.messages.size(), std::size_t(1));
        QVERIFY(e.IsModified());
    }

    void sendWordAtCursorGathersTheDefinition() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Path("defs.fth");
        WriteBytes(path, ": one 1 ;\r\n: sq\r\n  dup * ;\r\nvariable v\r\n\r\n1 2 + .\r\n");
        QVERIFY(e.OpenFile(path));
        struct Case {
            int line;
            int column;
            std::vector<std::string> lines;
        };
        const std::vector<Case> cases = {
            {0, 0, {": one 1 ;"}},         // the caret at the very start of the text
            {1, 2, {": sq", "  dup * ;"}}, // over two lines to the terminator
            {3, 4, {"variable v"}},        // terminator 13: the line alone
            {5, 1, {"1 2 + ."}},           // no definer word: the line alone
        };
        for (const auto& c : cases) {
            PutCaret(e.rtEdit, c.line, c.column);
            f.sent = {};
            e.actSendWord->trigger();
            f.t.Settle();
            QCOMPARE(f.sent.calls, 1);
            QCOMPARE(f.sent.lines, c.lines);
            QCOMPARE(f.sent.file, path);
            QCOMPARE(f.sent.firstLine, c.line);
        }
        PutCaret(e.rtEdit, 4); // an empty line sends nothing
        f.sent = {};
        e.actSendWord->trigger();
        f.t.Settle();
        QCOMPARE(f.sent.calls, 0);
    }

    void sendWordAtCursorGoesThroughTheEngine() {
        EditorFixture f(false);
        TfrmEdit& e = f.e;
        const std::string path = f.Open("engine.fth", ": sq\r\n  dup * ;\r\n");
        QVERIFY(!path.empty());
        PutCaret(e.rtEdit, 0);

        // No port: the automation's message, nothing written.
        e.actSendWord->trigger();
        f.t.Settle();
        QCOMPARE(f.t.dialogs.messages, std::vector<std::string>{"You need to open a com port first"});
        QCOMPARE(f.t.serial.written, std::string());

        f.t.serial.open = true;
        f.t.serial.number = 3;
        ScriptedBoard board{f.t.serial};
        f.t.dialogs.messages.clear();
        e.actSendWord->trigger();
        f.t.Settle();
        QVERIFY(f.t.dialogs.messages.empty());
        QCOMPARE(board.lines, (std::vector<std::string>{"LOADF", ": sq", "  dup * ;", ";ss"}));
        QVERIFY(f.t.term().rtMessages->toPlainText().contains("Processing complete"));
        QCOMPARE(f.t.term().staPanels[1]->text(), QString("Sent"));

        // The board rejects a word the library does not have: the failure names the editor's line.
        board.lines.clear();
        board.rule = [](const std::string& line) -> std::optional<std::string> {
            if (line == "  dup * ;") return std::string("  dup * ; Undefined word nosuch\x05\r\n");
            return std::nullopt;
        };
        e.actSendWord->trigger();
        f.t.Settle();
        QVERIFY2(f.t.term().rtMessages->toPlainText().contains(QString::fromStdString(path + ":2: ")),
                 qPrintable(f.t.term().rtMessages->toPlainText()));
        QCOMPARE(f.t.term().staPanels[1]->text(), QString("Failed"));
    }

    // Errors inside "Send word at cursor" end that send, named by the editor's line; the program
    // goes on (a bad option, a line longer than the port's queue).
    void sendWordErrorsEndTheSendNotTheProgram() {
        EditorFixture f(false);
        TfrmEdit& e = f.e;
        const std::string longLine(64000, 'x');
        const std::string path = f.Open("bad.fth", "// #include \"x.fth\" sid=abc\r\n" + longLine + "\r\n");
        QVERIFY(!path.empty());
        f.t.serial.open = true;
        f.t.serial.number = 3;
        f.t.serial.queueLimit = 64000; // the line and its CR do not fit
        ScriptedBoard board{f.t.serial};
        struct Case {
            int line; // of the caret
            std::string where;
        };
        for (const Case& c : {Case{0, path + ":1: 'abc' is not a valid integer value"},
                              Case{1, path + ":2: line too long (64000 characters, at most 63999)"}}) {
            f.t.serial.written.clear();
            f.t.term().rtMessages->clear();
            PutCaret(e.rtEdit, c.line);
            e.actSendWord->trigger();
            f.t.Settle();
            const QString pane = f.t.term().rtMessages->toPlainText();
            QVERIFY2(pane.contains(QString::fromStdString(c.where)), qPrintable(pane));
            QCOMPARE(f.t.term().staPanels[1]->text(), QString("Failed"));
            QVERIFY(f.t.serial.written.ends_with(";ss\r"));
        }
        QVERIFY(f.t.dialogs.messages.empty());
    }

    void typingColoursTheWordBeforeTheSpace() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        ShowEditor(e);
        e.New1Click();
        QTest::keyClicks(e.rtEdit, ": sq ( n ) dup");
        QCOMPARE(e.rtEdit->toPlainText(), QString(": sq ( n ) dup"));
        QCoreApplication::processEvents();
        QCOMPARE(FormatAt(e.rtEdit, 0).fontWeight(), QFont::Bold);   // ":" a keyword
        QCOMPARE(FormatAt(e.rtEdit, 2).fontWeight(), QFont::Normal); // "sq"
        // "(" opens a comment: its words, keywords too, take the comment's look up to ")".
        for (int at : {5, 7, 9}) {
            QVERIFY(FormatAt(e.rtEdit, at).fontItalic());
            QCOMPARE(FormatAt(e.rtEdit, at).foreground().color(), QColor(0, 128, 0));
        }

        // The colouring is no step of its own: every undo step changes the text.
        QTextDocument* doc = e.rtEdit->document();
        int steps = 0;
        while (doc->isUndoAvailable() && steps < 100) {
            const QString before = e.rtEdit->toPlainText();
            e.rtEdit->undo();
            QVERIFY2(e.rtEdit->toPlainText() != before, qPrintable(before));
            ++steps;
        }
        QCOMPARE(e.rtEdit->toPlainText(), QString());
    }

    void openAtSelectsTheLine() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Path("lines.fth");
        WriteBytes(path, "one\r\ntwo\r\nthree\r\n");
        QVERIFY(e.OpenAt(path, 2));
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString("two"));
        QCOMPARE(e.CaretLine(), 1);
        QVERIFY(e.OpenAt(path, 3)); // the same file: no reload, just the line
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString("three"));
    }

    void aFailureLineInTheMessagePaneOpensItsLine() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Path("blink.fth");
        WriteBytes(path, ": a ;\r\n: b ;\r\n: c ;\r\n");
        MessageLog("\rLoading  blink.fth", Styles::None, Colours::Green, f.t.term().Messages());
        MessageLog("\r" + path + ":2: Time out - no response from target", Styles::None, Colours::Red,
                   f.t.term().Messages());
        auto* links = f.t.term().rtMessages->findChild<ErrorLinks*>();
        QVERIFY(links);
        QTextDocument* doc = f.t.term().rtMessages->document();
        const int failure = doc->findBlockByNumber(doc->blockCount() - 1).position() + 3;
        const int loading = doc->findBlockByNumber(doc->blockCount() - 2).position() + 3;
        QVERIFY(!links->OpenLineAt(loading)); // no location on that line
        QVERIFY(links->OpenLineAt(failure));
        QCOMPARE(e.FilePath(), path);
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString(": b ;"));
        // With unsaved changes, the question comes first; Cancel keeps the text.
        QTest::keyClicks(e.rtEdit, "x");
        int asked = 0;
        e.askSaveChanges = [&](const std::string&) {
            ++asked;
            return TfrmEdit::SaveAnswer::Cancel;
        };
        const std::string other = f.Path("other.fth");
        WriteBytes(other, "one\r\n");
        MessageLog("\r" + other + ":1: Word not in library", Styles::None, Colours::Red,
                   f.t.term().Messages());
        QVERIFY(links->OpenLineAt(doc->findBlockByNumber(doc->blockCount() - 1).position()));
        QCOMPARE(asked, 1);
        QCOMPARE(e.FilePath(), path);
    }

    // A click where the user sees the line, in a pane scrolled down to its last messages: the
    // point on screen must come back to that line, not to one the scrolling moved there.
    void clickingAFailureLineOfAScrolledPaneOpensIt() {
        LinkBench b(": a ;\r\n: b ;\r\n: c ;\r\n");
        auto& [f, e, term, pane, path] = b;
        QVERIFY(QTest::qWaitForWindowExposed(&term));
        for (int i = 0; i < 300; ++i)
            MessageLog("\rLoading library " + f.Path("l") + std::to_string(i) + ".fth", Styles::None,
                       Colours::Purple, term.Messages());
        MessageLog("\r" + path + ":3: Time out - no response from target", Styles::None, Colours::Red,
                   term.Messages());
        MessageLog("\rProcessing complete", Styles::Bold, Colours::Red, term.Messages());
        QCoreApplication::processEvents();
        QVERIFY(pane->verticalScrollBar()->value() > 0);
        QTextCursor failure(pane->document()->findBlockByNumber(pane->document()->blockCount() - 2));
        const QPoint at = pane->cursorRect(failure).center() + QPoint(20, 0);
        QVERIFY(pane->viewport()->rect().contains(at));
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(e.FilePath(), path);
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString(": c ;"));
        // The line above it names no file: a click there opens nothing else.
        e.rtEdit->moveCursor(QTextCursor::Start);
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {},
                          at - QPoint(0, pane->cursorRect(failure).height()));
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString());
    }

    // Below the last message the pane is empty: a click there is on no line, though the pane's
    // hit test answers with the last one.
    void aClickBelowTheLastMessageOpensNothing() {
        LinkBench b(": a ;\r\n: b ;\r\n");
        auto& [f, e, term, pane, path] = b;
        QVERIFY(QTest::qWaitForWindowExposed(&term));
        pane->clear();
        MessageLog(path + ":2: Time out - no response from target", Styles::None, Colours::Red,
                   term.Messages());
        QCoreApplication::processEvents();
        const QTextCursor last(pane->document()->lastBlock());
        const QPoint below(pane->cursorRect(last).center().x() + 20, pane->cursorRect(last).bottom() + 30);
        QVERIFY(pane->viewport()->rect().contains(below));
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {}, below);
        QCOMPARE(e.FilePath(), std::string());
        // On the line itself the click opens it.
        QTest::mouseClick(pane->viewport(), Qt::LeftButton, {},
                          pane->cursorRect(last).center() + QPoint(20, 0));
        QCOMPARE(e.FilePath(), path);
    }

    // By keyboard alone: into the message pane, up to the failure line, Enter.
    void aFailureLineIsOpenedByKeyboard() {
        LinkBench b(": a ;\r\n: b ;\r\n");
        auto& [f, e, term, pane, path] = b;
        QVERIFY(QTest::qWaitForWindowExposed(&term));
        MessageLog("\r" + path + ":2: Time out - no response from target", Styles::None, Colours::Red,
                   term.Messages());
        MessageLog("\rProcessing complete", Styles::Bold, Colours::Red, term.Messages());
        QCoreApplication::processEvents();
        pane->setFocus();
        QTest::keyClick(pane, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(pane, Qt::Key_Up);
        QTest::keyClick(pane, Qt::Key_Return);
        QCOMPARE(e.FilePath(), path);
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString(": b ;"));
    }

    void aFileChangedOnDiskIsAskedAbout() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Open("disk.fth", ": a ;\n");
        QVERIFY(!path.empty());
        int reloads = 0;
        bool reload = true;
        e.askReload = [&](const std::string& name) {
            ++reloads;
            return name == path && reload;
        };
        std::vector<bool> overwrites; // deleted?
        bool overwrite = false;
        e.askOverwrite = [&](const std::string&, bool deleted) {
            overwrites.push_back(deleted);
            return overwrite;
        };
        e.CheckFileOnDisk(); // unchanged: no question
        QCOMPARE(reloads, 0);

        WriteBytes(path, ": b 2 ;\n");
        e.CheckFileOnDisk(); // Reload
        QCOMPARE(reloads, 1);
        QCOMPARE(e.rtEdit->toPlainText(), QString(": b 2 ;\n"));
        QVERIFY(!e.IsModified());

        reload = false; // Keep mine: asked once for this change, and Save goes ahead
        WriteBytes(path, ": c 33 ;\n");
        e.CheckFileOnDisk();
        e.CheckFileOnDisk();
        QCOMPARE(reloads, 2);
        QCOMPARE(e.rtEdit->toPlainText(), QString(": b 2 ;\n"));
        QTest::keyClicks(e.rtEdit, "x");
        QVERIFY(e.Save1Click());
        QVERIFY(overwrites.empty());

        // Changed again behind the editor's back: Save asks, and No leaves the file.
        WriteBytes(path, ": d 444 ;\n");
        QTest::keyClicks(e.rtEdit, "y");
        QVERIFY(!e.Save1Click());
        QCOMPARE(overwrites, std::vector<bool>{false});
        QCOMPARE(ReadBytes(path), std::string(": d 444 ;\n"));
        QVERIFY(e.IsModified());
        // Deleted: nothing to reload, and Save asks before writing it again.
        std::filesystem::remove(path);
        e.CheckFileOnDisk();
        QCOMPARE(reloads, 2);
        overwrite = true;
        QVERIFY(e.Save1Click());
        QCOMPARE(overwrites, (std::vector<bool>{false, true}));
        QCOMPARE(ReadBytes(path), std::string("xy: b 2 ;\n"));
    }

    void recentFilesAreListedAndKeptInTheSettings() {
        std::string settings; // the main settings file's content
        std::vector<std::string> paths;
        QTemporaryDir files;
        {
            EditorFixture f;
            TfrmEdit& e = f.e;
            QVERIFY(!e.mnuRecent->isEnabled());
            for (int i = 0; i < 12; ++i) {
                paths.push_back(files.filePath(QString("r%1.fth").arg(i)).toStdString());
                WriteBytes(paths.back(), ": r ;\r\n");
                QVERIFY(e.OpenFile(paths.back()));
            }
            // Saved under a new name counts too.
            paths.push_back(files.filePath("saved & named.fth").toStdString());
            e.pickSaveFile = [&](const std::string&) { return paths.back(); };
            QVERIFY(e.SaveAs1Click());
            const auto actions = e.mnuRecent->actions();
            QCOMPARE(actions.size(), 10);
            QVERIFY(actions[9]->isVisible());
            QCOMPARE(actions[0]->text(), "&1 " + QString::fromStdString(paths[12]).replace("&", "&&"));
            QVERIFY(actions[1]->text().endsWith("r11.fth"));
            QVERIFY(actions[9]->text().startsWith("1&0 "));
            QVERIFY(actions[9]->text().endsWith("r3.fth"));
            // Choosing one opens it; one that has gone leaves the list.
            actions[3]->trigger();
            QCOMPARE(e.FilePath(), paths[9]);
            std::filesystem::remove(paths[10]);
            e.mnuRecent->actions()[3]->trigger();
            QCOMPARE(e.FilePath(), paths[9]);
            QCOMPARE(e.Recent().Paths().size(), 9u);
            QVERIFY(!e.mnuRecent->actions()[9]->isVisible());
            settings = ReadBytes(f.t.bench.SettingsPath(SettingsFiles::Main));
        }
        // The next start offers them again, from the main settings file.
        TestProgram next({}, {{std::string(SettingsFiles::Main), settings}});
        const std::vector<std::string> kept = next.program->frmEdit->Recent().Paths();
        QCOMPARE(kept.size(), 9u);
        QCOMPARE(kept[0], paths[9]);
        QCOMPARE(kept[1], paths[12]);
        QVERIFY(std::find(kept.begin(), kept.end(), paths[10]) == kept.end());
    }

    void droppedFilesOpenInTheEditorAndAreSentFromTheTerminal() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        const std::string path = f.Path("dropped.fth");
        WriteBytes(path, ": dropped ;\r\n");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path))});
        const auto drop = [&](QWidget* on) {
            QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(on, &enter);
            QVERIFY(enter.isAccepted());
            QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(on, &dropped);
            QVERIFY(dropped.isAccepted());
        };
        drop(e.rtEdit->viewport());
        QCOMPARE(e.FilePath(), path);
        QCOMPARE(e.rtEdit->toPlainText(), QString(": dropped ;\n"));

        f.t.serial.open = true;
        f.t.serial.number = 3;
        ScriptedBoard board{f.t.serial};
        const std::string other = f.Path("sent.fth");
        WriteBytes(other, ": sent ;\r\n");
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(other))});
        drop(f.t.term().mmoTerm->viewport());
        f.t.Settle();
        QCOMPARE(f.t.term().CurrentFileName(), other);
        QCOMPARE(board.lines, (std::vector<std::string>{"LOADF", ": sent ;", ";ss"}));
        QVERIFY(f.t.term().rtMessages->toPlainText().contains("Processing complete"));

        // One send at a time: a file dropped meanwhile is refused and does not become current.
        const std::string third = f.Path("third.fth");
        WriteBytes(third, ": third ;\r\n");
        board.lines.clear();
        board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == ": sent ;") {
                data.setUrls({QUrl::fromLocalFile(QString::fromStdString(third))});
                drop(f.t.term().rtMessages->viewport());
            }
            return std::nullopt;
        };
        f.t.term().ReSendTextFile1Click();
        f.t.Settle();
        QCOMPARE(f.t.dialogs.messages, (std::vector<std::string>{"A send is already running"}));
        QCOMPARE(f.t.term().CurrentFileName(), other);
        QCOMPARE(board.lines, (std::vector<std::string>{"LOADF", ": sent ;", ";ss"}));

        // Text, not a file: the pane takes it as it always has.
        QMimeData text;
        text.setText("dup");
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(e.rtEdit->viewport(), &enter);
        QCOMPARE(e.FilePath(), path);
    }

    void sendFileSavesFirstThenSendsTheFile() {
        EditorFixture f(false);
        TfrmEdit& e = f.e;
        f.t.serial.open = true;
        f.t.serial.number = 3;
        ScriptedBoard board{f.t.serial};
        QCOMPARE(e.actSendFile->shortcut(), QKeySequence("Ctrl+Shift+T"));
        QTest::keyClicks(e.rtEdit, ": new ;");
        int asked = 0;
        e.pickSaveFile = [&](const std::string&) {
            ++asked;
            return std::string();
        };
        e.actSendFile->trigger(); // the name is asked for; cancelled, nothing is sent
        f.t.Settle();
        QCOMPARE(asked, 1);
        QVERIFY(board.lines.empty());

        const std::string path = f.Path("whole.fth");
        e.pickSaveFile = [&](const std::string&) { return path; };
        e.actSendFile->trigger();
        f.t.Settle();
        QCOMPARE(ReadBytes(path), std::string(": new ;"));
        QCOMPARE(f.t.term().CurrentFileName(), path);
        QCOMPARE(board.lines, (std::vector<std::string>{"LOADF", ": new ;", ";ss"}));

        // Unchanged: sent as it is, without a save.
        board.lines.clear();
        std::filesystem::remove(path);
        WriteBytes(path, ": other ;\r\n");
        std::filesystem::last_write_time(path, std::filesystem::file_time_type::clock::now());
        e.askReload = [](const std::string&) { return false; };
        e.actSendFile->trigger();
        f.t.Settle();
        QCOMPARE(board.lines, (std::vector<std::string>{"LOADF", ": other ;", ";ss"}));
    }

    // Typing in a line of a hundred thousand characters must not wait for its colouring.
    void aVeryLongLineIsShownWithoutColouring() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        std::string longLine = ": long";
        while (longLine.size() <= 100000)
            longLine += " dup";
        ShowEditor(e);
        QVERIFY(!f.Open("long.fth", ": short ;\n" + longLine + "\n").empty());
        PutCaret(e.rtEdit, 1, 0);
        QCoreApplication::processEvents();
        QVERIFY(!e.rtEdit->document()->isUndoAvailable()); // the colouring of a read text is no step
        QCOMPARE(FormatAt(e.rtEdit, 0).fontWeight(), QFont::Bold);
        const int second = e.rtEdit->document()->findBlockByNumber(1).position();
        QCOMPARE(FormatAt(e.rtEdit, second).fontWeight(), QFont::Normal);
        QVERIFY2(e.staBar->currentMessage().contains("Line 2 is longer than 100000 characters"),
                 qPrintable(e.staBar->currentMessage()));
        // Nor is a word typed in it coloured.
        QTest::keyClicks(e.rtEdit, ": ");
        QCoreApplication::processEvents();
        QCOMPARE(FormatAt(e.rtEdit, second).fontWeight(), QFont::Normal);
    }

    // A line of a quarter of a million characters is held as pieces, each laid out on its own,
    // and every command sees it whole: saving, sending, the caret's column, Go to line, copying,
    // and the keys at the places where pieces meet.
    void aLongLineIsHeldAsPiecesAndKeptExact() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        ShowEditor(e);
        // A first word too long to end a piece after, with a character of two halves where the
        // piece would end.
        QString line(4100, 'x');
        line.replace(3999, 2, QString::fromUcs4(U"\U0001D11E"));
        for (int i = 0; line.size() < 250000; ++i)
            line += i % 5 == 0 ? QString(" dup") : " w" + QString::number(i);
        line[5000] = QChar(0xE9);
        const std::string bytes = ": short ;\r\n" + line.toUtf8().toStdString() + "\ntail\rend";
        const std::string path = f.Open("long.fth", bytes);
        QVERIFY(!path.empty());
        const QTextDocument& doc = *e.rtEdit->document();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= 4003);
        QVERIFY2(e.staBar->currentMessage().contains("Line 2 is longer than 100000 characters"),
                 qPrintable(e.staBar->currentMessage()));
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), bytes);
        QCOMPARE(e.LinesAsBytes(),
                 (std::vector<std::string>{": short ;", line.toUtf8().toStdString(), "tail", "end"}));
        Pieces p = PiecesOf(doc, 1);
        QVERIFY(p.blocks.size() > 60);
        QCOMPARE(p.starts[1], 4001); // the character stays whole
        // Later pieces end after a space, where a row may end anyway.
        const QString piece = p.blocks[2].text();
        QCOMPARE(piece[piece.size() - 2], QChar(u' '));

        QTextCursor c(e.rtEdit->document());
        c.setPosition(PositionOf(p, 9000));
        e.rtEdit->setTextCursor(c);
        QCOMPARE(e.lblCaret->text(), QString("Line 2, Col 9001"));
        QCOMPARE(e.CaretLine(), 1);
        e.askLine = [](int current, int count) { return current == 2 && count == 4 ? 3 : 0; };
        e.GoToLine1Click();
        QCOMPARE(e.CaretLine(), 2);

        // Each edit is made on the model too.
        QString model = line;
        const auto at = [&](int position) {
            QTextCursor k(e.rtEdit->document());
            k.setPosition(position);
            e.rtEdit->setTextCursor(k);
        };
        at(PositionOf(p, 6000));
        QTest::keyClicks(e.rtEdit, "X");
        model.insert(6000, "X");
        p = PiecesOf(doc, 1);
        // Backspace at a piece's start takes the character before it.
        at(p.blocks[3].position());
        QTest::keyClick(e.rtEdit, Qt::Key_Backspace);
        model.remove(p.starts[3] - 1, 1);
        p = PiecesOf(doc, 1);
        // Delete at a piece's end takes the character after it.
        at(p.blocks[5].position() - 2);
        QTest::keyClick(e.rtEdit, Qt::Key_Delete);
        model.remove(p.starts[5], 1);
        p = PiecesOf(doc, 1);
        // Left and Right cross where pieces meet as they cross any place: one character a key.
        at(p.blocks[7].position());
        QTest::keyClick(e.rtEdit, Qt::Key_Left);
        QTest::keyClicks(e.rtEdit, "Y");
        model.insert(p.starts[7] - 1, "Y");
        QCOMPARE(e.lblCaret->text(), QString("Line 2, Col %1").arg(p.starts[7] + 1));
        p = PiecesOf(doc, 1);
        at(p.blocks[9].position() - 3);
        QTest::keyClick(e.rtEdit, Qt::Key_Right);
        QTest::keyClick(e.rtEdit, Qt::Key_Right);
        QTest::keyClicks(e.rtEdit, "Z");
        model.insert(p.starts[9] + 1, "Z");
        p = PiecesOf(doc, 1);
        // A copy over a place where pieces meet holds the line's own text.
        QTextCursor s(e.rtEdit->document());
        s.setPosition(PositionOf(p, p.starts[11] - 5));
        s.setPosition(PositionOf(p, p.starts[11] + 5), QTextCursor::KeepAnchor);
        e.rtEdit->setTextCursor(s);
        e.rtEdit->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), model.mid(p.starts[11] - 5, 10));
        // Typing over it replaces those characters, the place where pieces met with them.
        QTest::keyClicks(e.rtEdit, "Q");
        model.replace(p.starts[11] - 5, 10, "Q");
        p = PiecesOf(doc, 1);
        // Enter in a piece ends the line there, with the file's most common line end.
        at(PositionOf(p, p.starts[13] + 10));
        QTest::keyClick(e.rtEdit, Qt::Key_Return);
        const QString first = model.left(p.starts[13] + 10), second = model.mid(p.starts[13] + 10);
        QCOMPARE(e.CaretLine(), 2);
        QCOMPARE(e.lblCaret->text(), QString("Line 3, Col 1"));

        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), ": short ;\r\n" + first.toUtf8().toStdString() + "\r\n" +
                                      second.toUtf8().toStdString() + "\ntail\rend");
        while (e.rtEdit->document()->isUndoAvailable())
            e.rtEdit->undo();
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), bytes);
    }

    // A long line pasted (a hex dump from elsewhere) is held as pieces too: laid out whole it
    // would hold the window for seconds at the paste and at every key after it.
    void aLongLinePastedIsHeldAsPieces() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        ShowEditor(e);
        const std::string path = f.Open("paste.fth", ": short ;\r\nhex\r\n");
        QVERIFY(!path.empty());
        std::string dump;
        for (int i = 0; dump.size() < 200000; ++i)
            dump += QString::number(i * 7919, 16).toStdString();
        PutCaret(e.rtEdit, 1, 3);
        QGuiApplication::clipboard()->setText(QString::fromStdString(" " + dump + "\r\nnext"));
        e.rtEdit->paste();
        const QTextDocument& doc = *e.rtEdit->document();
        QVERIFY(doc.blockCount() > 40);
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            QVERIFY(b.length() <= SourceText::PieceLength + 8);
        QCOMPARE(e.LinesAsBytes(), (std::vector<std::string>{": short ;", "hex " + dump, "next", ""}));
        QVERIFY2(e.staBar->currentMessage().contains("Line 2 is longer than 100000 characters"),
                 qPrintable(e.staBar->currentMessage()));
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), ": short ;\r\nhex " + dump + "\r\nnext\r\n");
        e.rtEdit->undo(); // the paste goes whole, its pieces with it
        QCOMPARE(e.LinesAsBytes(), (std::vector<std::string>{": short ;", "hex", ""}));
        QCOMPARE(doc.blockCount(), 3);
        // A text of short lines goes in as it is.
        PutCaret(e.rtEdit, 1, 3);
        QGuiApplication::clipboard()->setText(" dup\n: x ;");
        e.rtEdit->paste();
        QCOMPARE(e.LinesAsBytes(), (std::vector<std::string>{": short ;", "hex dup", ": x ;", ""}));
    }

    // Find: any case, Enter for the next match and Shift+Enter for the one before, round the end
    // of the text once; a text that is nowhere leaves the caret where it was.
    void findGoesRoundTheTextOnce() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        QVERIFY(!f.Open("find.fth", ": sq dup * ;\r\n: cube DUP sq * ;\r\n").empty());
        e.actFind->trigger();
        QTest::keyClicks(e.txtFind, "dup");
        QTest::keyClick(e.txtFind, Qt::Key_Return);
        QCOMPARE(e.lblCaret->text(), QString("Line 1, Col 9"));
        QTest::keyClick(e.txtFind, Qt::Key_Return);
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString("DUP"));
        QCOMPARE(e.lblCaret->text(), QString("Line 2, Col 11"));
        QTest::keyClick(e.txtFind, Qt::Key_Return); // round the end
        QCOMPARE(e.lblCaret->text(), QString("Line 1, Col 9"));
        QTest::keyClick(e.txtFind, Qt::Key_Return, Qt::ShiftModifier); // round the start
        QCOMPARE(e.lblCaret->text(), QString("Line 2, Col 11"));
        e.txtFind->setText("swap");
        QTest::keyClick(e.txtFind, Qt::Key_Return);
        QCOMPARE(e.lblCaret->text(), QString("Line 2, Col 11"));
        QCOMPARE(e.staBar->currentMessage(), QString("\"swap\" not found"));
    }

    // The commands that read a line read a long one whole, wherever its pieces meet: Find,
    // Ctrl+T, an error link to a line after it, a key typed and undone, and Send file.
    void aLongLineIsWholeToFindSendAndLinks() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        f.t.serial.open = true;
        f.t.serial.number = 3;
        ScriptedBoard board{f.t.serial};
        ShowEditor(e);
        QString line = ": big";
        for (int i = 0; line.size() < 300000; ++i)
            line += " w" + QString::number(i);
        line += " ;";
        const std::string big = line.toStdString();
        const std::string bytes = ": short ;\r\n" + big + "\n: after 1 ;\r\nvariable v\r\n";
        const std::string path = f.Open("big.fth", bytes);
        QVERIFY(!path.empty());
        const QTextDocument& doc = *e.rtEdit->document();
        const Pieces p = PiecesOf(doc, 1);
        QVERIFY(p.blocks.size() > 30);

        // A word on either side of where two pieces meet.
        const int meet = p.starts[5];
        const int from = static_cast<int>(line.lastIndexOf(u'w', meet - 2));
        const QString across = line.mid(from, line.indexOf(u' ', meet) - from);
        QVERIFY(across.contains(u' '));
        e.txtFind->setText(across.toUpper()); // any case, as in any other text
        e.FindNext(false);
        e.rtEdit->copy();
        QCOMPARE(QGuiApplication::clipboard()->text(), across);
        QCOMPARE(e.lblCaret->text(), QString("Line 2, Col %1").arg(from + across.size() + 1));
        PutCaret(e.rtEdit, doc.blockCount() - 1);
        e.FindNext(true);
        QCOMPARE(e.CaretLine(), 1);
        QCOMPARE(e.rtEdit->textCursor().selectionStart(), PositionOf(p, from));
        e.txtFind->setText("nowhere");
        e.FindNext(false);
        QCOMPARE(e.CaretLine(), 1);

        // Ctrl+T in a later piece sends the definition, the line whole.
        e.rtEdit->setTextCursor(QTextCursor(p.blocks[7]));
        e.actSendWord->trigger();
        f.t.Settle();
        QCOMPARE(f.sent.lines, std::vector<std::string>{big});
        QCOMPARE(f.sent.firstLine, 1);

        // An error link to the line after it selects that line.
        QVERIFY(e.OpenAt(path, 3));
        QCOMPARE(e.rtEdit->textCursor().selectedText(), QString(": after 1 ;"));
        QCOMPARE(e.lblCaret->text(), QString("Line 3, Col 12"));

        // A key in the middle of the line, saved, and undone.
        QTextCursor c(e.rtEdit->document());
        c.setPosition(PositionOf(p, 150000));
        e.rtEdit->setTextCursor(c);
        QTest::keyClicks(e.rtEdit, "X");
        QVERIFY(e.Save1Click());
        std::string typed = bytes;
        typed.insert(11 + 150000, "X");
        QCOMPARE(ReadBytes(path), typed);
        e.rtEdit->undo();
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), bytes);

        // Send file reads the file saved: the line whole, too long for the board's input buffer.
        e.actSendFile->trigger();
        f.t.Settle();
        QVERIFY(std::find(board.lines.begin(), board.lines.end(), ": short ;") == board.lines.end());
        QVERIFY2(f.t.term().rtMessages->toPlainText().contains(
                     QString::fromStdString(path + ": line 2 is longer than 65536 characters")),
                 qPrintable(f.t.term().rtMessages->toPlainText()));
    }

    // Library words are known only once the library manager has listed them: Highlight shows
    // them then, and changes nothing that Save or Undo would see.
    void highlightRecoloursWithoutMarkingAChange() {
        EditorFixture f;
        TfrmEdit& e = f.e;
        ShowEditor(e);
        bool listed = false;
        e.isLibraryWord = [&](const std::string& w) { return listed && w == "square "; };
        const std::string path = f.Open("h.fth", "x square y\r\n");
        QVERIFY(!path.empty());
        QCoreApplication::processEvents();
        QCOMPARE(FormatAt(e.rtEdit, 2).fontWeight(), QFont::Normal);
        listed = true;
        e.actHighlight->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(FormatAt(e.rtEdit, 2).fontWeight(), QFont::Bold);
        QVERIFY(!e.IsModified());
        QVERIFY(!e.rtEdit->document()->isUndoAvailable());
        QVERIFY(e.Save1Click());
        QCOMPARE(ReadBytes(path), std::string("x square y\r\n"));
    }
};

QTEST_MAIN(EditWindowTest)
#include "EditWindow_qtest.moc"
