/*
 * Drives the library manager and the library list through a complete program built for each test,
 * with scripted dialogs, prepared settings files and, for some sends, a scripted board. A test
 * either puts words straight into the library, or has files loaded by the list's buttons or by the
 * entries remembered in KelpoTED.ini. Results are read from the panes, the message pane, the
 * recorded dialog messages and the library itself. To try the next start, a test closes the main
 * window, reads the settings file as bytes and hands them to a new program. A load may go on from
 * the event loop, so tests call Settle before they look at its end.
 */
#include "library/LibraryFiles.h"
#include "library/RememberedLoads.h"
#include "library/ui/ChoicePane.h"
#include "platform/IniFile.h"
#include "support/FileBytes.h"
#include "support/ScriptedBoard.h"
#include "support/TempFolder.h"
#include "support/TestProgram.h"
#include "terminal/MainSettings.h"
#include "transfer/Directives.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>
#include <QToolButton>
#include <filesystem>
#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

// Puts a word into the library as if a file had been indexed, without reading one. It tells no
// window, so a test has to show, activate or refresh the manager afterwards. The text needs at
// least one line, with the definition last, because the index entry points at the final line.
void Define(Library& library, const std::string& name, std::int32_t type,
            const std::vector<std::string>& text) {
    // The first word also brings a library name, which the manager's label shows for it; a name
    // that is already there stays.
    if (library.LoadedLibraries.empty()) library.LoadedLibraries.push_back("/lib/core.fth+1.1.2026 10:00:00");
    TLibIndex entry;
    entry.Name = name;
    entry.Ends = ";";
    entry.WordType = type;
    // The entry keeps the zero-based number of the last line of its text, worked out before the
    // append. With ALPHA's one line in place, BETA's two lines give 1 + 2 - 1 = 2, the line of the
    // definition and not of the comment above it.
    entry.Line = static_cast<std::int32_t>(library.LibraryLines.size() + text.size() - 1);
    library.LibraryLines.Append(text.begin(), text.end());
    library.LibraryIndex.push_back(entry);
}

// toPlainText puts a line feed between blocks and none after the last one, so the tests below take
// the number of lines as line feeds plus one.
template <class Pane> QString Plain(const Pane* pane) {
    return pane->toPlainText();
}

// Goes on one character after a hit, so overlapping hits count too: "aa" is found twice in "aaa".
// The tests use it to show that a message came exactly once or not at all.
int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

// Pads the number to four digits so that order by name is order by number: 7 gives f0007.fth and
// 12 gives f0012.fth. The number must stay below 10000, as with five digits 4 - n.size() wraps
// round to a huge length.
std::string NumberedName(std::size_t i) {
    std::string n = std::to_string(i);
    return "f" + std::string(4 - n.size(), '0') + n + ".fth";
}

std::string Messages(TestProgram& t) {
    return t.term().rtMessages->toPlainText().toStdString();
}

// The library list with its dialogs answered from a script.
struct ListUnderTest {
    // Declared first, so that the program exists when the reference below is bound to its list
    // window.
    TestProgram t;
    TfrmLibList& list = *t.program->frmLibList;
    std::vector<std::string> folderStarts;
    std::vector<std::string> filters;
    // An empty optional plays a dialog the user cancelled. The settings files are passed on to the
    // program, which reads them when its main window is activated.
    ListUnderTest(std::optional<std::string> file, std::optional<std::string> folder,
                  const std::vector<std::pair<std::string, std::string>>& settingsFiles = {})
        : t({}, settingsFiles) {
        // Both functions hold this object's address, so it must stay where it was built. A test
        // may put another function into dlgOpen to have later clicks answer with a different file;
        // those calls are then no longer recorded in filters.
        list.dlgOpen = [this, file](const std::string& filter) {
            filters.push_back(filter);
            return file;
        };
        list.chooseFolder = [this, folder](const std::string& start) {
            folderStarts.push_back(start);
            return folder;
        };
    }
};

} // namespace

// Qt Test runs each private slot as a test of its own. The slots share no members and each builds
// the programs it needs, so they do not depend on their order.
class LibraryWindowsTest : public QObject {
    Q_OBJECT
private slots:
    // The whole way from the initials to a definition without the mouse.
    void managerByKeyboardAlone() {
        TestProgram t;
        Define(t.bench.library, "ALPHA", 1, {": alpha 1 ;"});
        Define(t.bench.library, "BETA", 1, {"// the second letter", ": beta 2 ;"});
        Define(t.bench.library, "BRAVO", 1, {"// a word for B", ": bravo 3 ;"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.show();
        // The focus checks and the keys sent to the focus widget need an active window, so the
        // test waits for that first.
        QApplication::setActiveWindow(&m);
        QVERIFY(QTest::qWaitForWindowActive(&m));
        // An initial is followed by two blanks, which puts A at position 0 and B at position 3.
        // BETA and BRAVO share one initial.
        QCOMPARE(Plain(m.rtTop), QString("A  B  "));
        QCOMPARE(QApplication::focusWidget(), m.rtTop);

        QTest::keyClick(m.rtTop, Qt::Key_Right);
        QCOMPARE(m.rtTop->textCursor().selectedText(), QString("B"));
        QTest::keyClick(m.rtTop, Qt::Key_Right); // no initial after B
        QCOMPARE(m.rtTop->textCursor().selectedText(), QString("B"));
        // Return and the keypad's Enter are different keys in Qt, so both are tried on the
        // initials and on the words.
        QTest::keyClick(m.rtTop, Qt::Key_Return);
        QCOMPARE(Plain(m.rtLeft), QString("BETA\nBRAVO\n"));

        // Sent to whatever has the focus, so the Tab order is tested from where Return left it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.rtLeft);
        QTest::keyClick(m.rtLeft, Qt::Key_Down);
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("BRAVO"));
        QTest::keyClick(m.rtLeft, Qt::Key_Down); // the empty line after the last word is skipped
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("BRAVO"));
        QTest::keyClick(m.rtLeft, Qt::Key_Enter);
        QCOMPARE(Plain(m.rtRight), QString("// a word for B\n: bravo 3 ;\n"));
        QCOMPARE(m.lbl1->text(), QString("/lib/core.fth+1.1.2026 10:00:00"));
        // The manager keeps the definition it shows ready for a send, but without the comment
        // line: the pane has two lines here and LoadForSend gives one.
        std::optional<DefinitionText> kept = m.Manager().LoadForSend();
        QVERIFY(kept);
        QCOMPARE(kept->lines, (std::vector<std::string>{": bravo 3 ;"}));

        QTest::keyClick(m.rtLeft, Qt::Key_Up);
        QTest::keyClick(m.rtLeft, Qt::Key_Return);
        QCOMPARE(Plain(m.rtRight), QString("// the second letter\n: beta 2 ;\n"));

        // Tab goes from the words to the text and on to the Send button, and Backtab goes the same
        // way back to the initials. The text pane must pass the key on and not take it as input.
        QTest::keyClick(m.rtLeft, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.rtRight);
        QTest::keyClick(m.rtRight, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.btnSend);
        QTest::keyClick(m.btnSend, Qt::Key_Backtab);
        QTest::keyClick(m.rtRight, Qt::Key_Backtab);
        QTest::keyClick(m.rtLeft, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), m.rtTop);
        QTest::keyClick(m.rtTop, Qt::Key_Left);
        QTest::keyClick(m.rtTop, Qt::Key_Enter);
        QCOMPARE(Plain(m.rtLeft), QString("ALPHA\n"));
        // Boxes are answered and recorded by the scripted dialogs, so an empty list shows that
        // none came up on the way.
        QVERIFY(t.dialogs.messages.empty());
    }

    // After a click the arrow keys go on from what was clicked: from an initial into its words,
    // and from a word to the next.
    void arrowKeysGoOnAfterAClick() {
        TestProgram t;
        Define(t.bench.library, "ABLE", 1, {": able 1 ;"});
        Define(t.bench.library, "ACE", 1, {": ace 2 ;"});
        Define(t.bench.library, "ALPHA", 1, {": alpha 3 ;"});
        Define(t.bench.library, "BETA", 1, {": beta 4 ;"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.show();
        QApplication::setActiveWindow(&m);
        QVERIFY(QTest::qWaitForWindowActive(&m));
        QCOMPARE(Plain(m.rtTop), QString("A  B  "));
        // Gives a point in viewport coordinates just inside the character after the position. The
        // cursor rectangle lies on the edge between two characters, and two pixels to the right
        // keep the click off the one before.
        auto at = [](QTextEdit* pane, int position) {
            QTextCursor c(pane->document());
            c.setPosition(position);
            return pane->cursorRect(c).center() + QPoint(2, 0);
        };
        // Position 3 is B in "A  B  ". The click at 0 that follows has to replace B's words with
        // A's.
        QTest::mouseClick(m.rtTop->viewport(), Qt::LeftButton, {}, at(m.rtTop, 3));
        QCOMPARE(Plain(m.rtLeft), QString("BETA\n"));
        QTest::mouseClick(m.rtTop->viewport(), Qt::LeftButton, {}, at(m.rtTop, 0));
        QCOMPARE(Plain(m.rtLeft), QString("ABLE\nACE\nALPHA\n"));
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("ABLE"));
        // The click on the initial must have moved the focus to the word pane, or this key would
        // not reach the words.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("ACE"));
        QVERIFY(Plain(m.rtRight).isEmpty());                          // the keys move, Enter shows
        QCOMPARE(m.rtTop->textCursor().selectedText(), QString("A")); // the chosen initial stays marked
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(Plain(m.rtRight), QString(": ace 2 ;\n"));

        // In the pane's text ABLE takes positions 0 to 3 and ACE 5 to 7, with a line feed after
        // each, so ALPHA begins at 9.
        QTest::mouseClick(m.rtLeft->viewport(), Qt::LeftButton, {}, at(m.rtLeft, 9)); // in ALPHA
        QCOMPARE(Plain(m.rtRight), QString(": alpha 3 ;\n"));
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("ALPHA"));
        // Up has to start from ALPHA, the word clicked. If the keys still counted from ACE, where
        // they stood before the click, this would give ABLE.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(m.rtLeft->textCursor().selectedText(), QString("ACE"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter);
        QCOMPARE(Plain(m.rtRight), QString(": able 1 ;\n"));
        QVERIFY(t.dialogs.messages.empty());
    }

    // Clicks, including the blanks between initials and below the last word.
    void managerByMouse() {
        TestProgram t;
        Define(t.bench.library, "ALPHA", 1, {": alpha ;"});
        Define(t.bench.library, "BETA", 1, {": beta ;"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.show();
        // Calls the activation handler directly, as this test does not wait for the window to
        // become active.
        m.FormActivate();
        // In "A  B  " position 4 is the first blank after B and still means B. Position 2 is the
        // second blank after A and means no initial, which empties the word pane.
        m.rtTopChosen(4); // beside B
        QCOMPARE(Plain(m.rtLeft), QString("BETA\n"));
        m.rtTopChosen(2); // between the blanks
        QCOMPARE(Plain(m.rtLeft), QString(""));

        m.rtTopChosen(0);
        QTest::mouseClick(m.rtLeft->viewport(), Qt::LeftButton, {}, QPoint(10, 5));
        QCOMPARE(Plain(m.rtRight), QString(": alpha ;\n"));
        // Lands below ALPHA, where the line is empty. The search then has an empty name, hence a
        // message with nothing between "find" and the line feed, and the definition shown before
        // has to stay.
        QTest::mouseClick(m.rtLeft->viewport(), Qt::RightButton, {},
                          QPoint(10, m.rtLeft->viewport()->height() - 3));
        QCOMPARE(t.dialogs.messages, (std::vector<std::string>{"Cant find \n"}));
        QCOMPARE(Plain(m.rtRight), QString(": alpha ;\n"));
    }

    // The words keep their type's look through the pane's one-edit append.
    void wordsInTheirTypesLook() {
        TestProgram t;
        WordTypeTable& types = t.bench.wordTypes;
        // Gives type 2 a look that differs in slant, underline and colour, so that a format lost
        // on the way to the pane cannot pass by chance.
        types.SetEntry(2, {2, "variable", "#13", Styles::Italic | Styles::Underline, Colours::Teal});
        Define(t.bench.library, "BETA", 1, {": beta ;"});
        Define(t.bench.library, "BRAVO", 2, {"variable bravo"});
        TfrmLibMan& m = *t.program->frmLibMan;
        m.RefreshLibraryManager();
        m.Manager().ShowWordsFor("B");
        // charFormat describes the character before the cursor, so position 1 reads the first
        // letter of BETA. For BRAVO the same is done one position after the start of the second
        // block.
        QTextCursor c(m.rtLeft->document());
        c.setPosition(1);
        QTextCharFormat beta = c.charFormat();
        // The expected weight comes from the type table, so the check follows whatever type 1 is
        // set to.
        QCOMPARE(beta.fontWeight(), int(types.Entry(1).style & Styles::Bold ? QFont::Bold : QFont::Normal));
        c.setPosition(m.rtLeft->document()->findBlockByNumber(1).position() + 1);
        QTextCharFormat bravo = c.charFormat();
        QVERIFY(bravo.fontItalic());
        QVERIFY(bravo.fontUnderline());
        QCOMPARE(bravo.foreground().color(), QColor(0, 128, 128));

        c.setPosition(1, QTextCursor::MoveAnchor);
        QTextCursor top(m.rtTop->document());
        top.setPosition(1);
        QCOMPARE(top.charFormat().fontWeight(), int(QFont::Bold));
        QCOMPARE(top.charFormat().foreground().color(), QColor(0, 0, 255));
    }

    // Every control a screen reader meets says what it is.
    void accessibleNames() {
        TestProgram t;
        // findChildren goes down to any depth and also returns widgets Qt makes itself, so the
        // search is narrowed to buttons and text fields. QAbstractButton covers push buttons and
        // tool buttons alike. On a failure the object name tells which control is meant.
        for (QWidget* window : {static_cast<QWidget*>(t.program->frmLibMan.get()),
                                static_cast<QWidget*>(t.program->frmLibList.get())})
            for (QWidget* w : window->findChildren<QWidget*>())
                if (qobject_cast<QAbstractButton*>(w) || qobject_cast<QTextEdit*>(w) ||
                    qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QLineEdit*>(w))
                    QVERIFY2(!w->accessibleName().isEmpty(), qPrintable(w->objectName()));
        TfrmLibList& l = *t.program->frmLibList;
        QCOMPARE(l.btnFile->toolTip(), QString("Add single file"));
        QCOMPARE(l.btnDir->toolTip(), QString("Add directory using mask"));
        QCOMPARE(l.ToolButton2->toolTip(), QString("Remove Files"));
        QCOMPARE(l.btnExit->toolTip(), QString("Close"));
        QCOMPARE(l.txtMask->text(), QString("*.fth"));
        QVERIFY(l.rtLibNames->isReadOnly());
        QCOMPARE(t.program->frmLibMan->ToolButton2->toolTip(), QString("Syntax Colouring"));
        QCOMPARE(t.program->frmLibMan->ToolButton3->toolTip(), QString("Refresh"));
        // Until the first refresh the initials pane holds this heading in place of an index.
        QCOMPARE(Plain(t.program->frmLibMan->rtTop), QString("Index of Words"));
    }

    // Closing hides both windows with their contents; the main settings keep where they were.
    void closeAndReopen() {
        TestProgram t;
        Define(t.bench.library, "SQ", 1, {": sq dup * ;"});
        // Replaces the one name that Define added, so that the list has two lines to bring back.
        t.bench.library.LoadedLibraries = {"/lib/a.fth+1.1.2026 10:00:00", "/lib/b.fth+1.1.2026 10:00:00"};
        t.term().show();
        t.term().FormActivate();
        TfrmLibMan& m = *t.program->frmLibMan;
        TfrmLibList& l = *t.program->frmLibList;
        m.RefreshLibraryManager();
        l.ShowLibraries();
        m.move(40, 50);
        l.move(60, 70);
        // One window is closed as the window system would do it, the other by its Exit button.
        // Both are opened again below, so closing must hide them and not destroy them.
        QVERIFY(m.close());
        l.btnExitClick();
        QVERIFY(!m.isVisible());
        QVERIFY(!l.isVisible());
        // Written while both windows are hidden: the file has to say that they are not shown and
        // still hold the places they were moved to.
        t.term().Settings().WriteSettings();
        MainSettingsValues v = ReadMainSettings(IniFile::Load(t.bench.SettingsPath("KelpoTED.ini")));
        QVERIFY(!v.showLM);
        QVERIFY(!v.showLL);
        QCOMPARE(QPoint(v.LibMan.left, v.LibMan.top), QPoint(40, 50));
        QCOMPARE(QPoint(v.LibList.left, v.LibList.top), QPoint(60, 70));

        // The test loads and refreshes nothing before this point, so the index line and the list
        // are what the windows held when they were closed.
        t.term().LibraryManager1Click();
        t.term().LibraryList1Click();
        QVERIFY(m.isVisible() && l.isVisible());
        QCOMPARE(Plain(m.rtTop), QString("S  "));
        QCOMPARE(Plain(l.rtLibNames), QString("/lib/a.fth+1.1.2026 10:00:00\n/lib/b.fth+1.1.2026 10:00:00"));
        QCOMPARE(m.pos(), QPoint(40, 50));
    }

    // Sets Running by hand in place of a real send. The button must then give its message and
    // leave the index and the list pane alone.
    void removeFilesIsRefusedDuringASend() {
        TestProgram t;
        Define(t.bench.library, "SQ", 1, {": sq dup * ;"});
        TfrmLibList& l = *t.program->frmLibList;
        l.ShowLibraries();
        t.bench.send.Running = true;
        l.ToolButton2Click();
        QCOMPARE(t.dialogs.messages, (std::vector<std::string>{"A send is running - cancel it first"}));
        QCOMPARE(t.bench.library.IndexCount(), 1);
        QCOMPARE(Plain(l.rtLibNames), QString("/lib/core.fth+1.1.2026 10:00:00"));
    }

    // Adds a file through the dialog and follows it into the list, the manager and the editor's
    // colouring. Adding it again must bring a line in the message pane and no second entry.
    void addSingleFileTwice() {
        TempFolder dir;
        // The comment line is there to tell words from text: "sq" must become a library word and
        // "squares" must not.
        const std::string path = dir.Write("core.fth", "// squares\r\n: sq dup * ;\r\n");
        ListUnderTest u(path, std::nullopt);
        u.list.btnFileClick();
        QCOMPARE(u.filters, (std::vector<std::string>{"All Files|*.*|Forth Files|*.fth"}));
        // Adding a library file also makes it the current file.
        QCOMPARE(u.t.term().CurrentFileName(), path);
        QCOMPARE(u.t.bench.library.LoadedLibraries.size(), std::size_t(1));
        // A list entry is the path, a plus sign and a date with time. The time differs from run to
        // run, so the comparison ends at the sign.
        QVERIFY(Plain(u.list.rtLibNames).startsWith(QString::fromStdString(path + "+")));
        // The test calls no refresh: the load itself brings the manager up to date. The initial is
        // a capital although the word is written small.
        QCOMPARE(Plain(u.t.program->frmLibMan->rtTop), QString("S  "));
        QVERIFY(u.t.program->frmEdit->isLibraryWord("sq")); // the editor's colouring asks the list
        QVERIFY(!u.t.program->frmEdit->isLibraryWord("squares"));

        u.list.btnFileClick();
        QCOMPARE(Count(Messages(u.t), "Skipping Library " + path + " already loaded"), 1);
        QCOMPARE(u.t.bench.library.LoadedLibraries.size(), std::size_t(1));
        QCOMPARE(Plain(u.list.rtLibNames).count('\n'), 0);
    }

    // The files and folders the user loaded come back at the next start; one gone meanwhile is
    // named and forgotten, and "Remove Files" forgets them all.
    void theLibraryIsLoadedAgainAtTheNextStart() {
        // Four runs, each later one given the settings the run before wrote: load everything,
        // start with one file missing, start again and remove all, start with nothing.
        TempFolder dir;
        const std::string single = dir.Write("single.fth", ": alone 1 ;\r\n");
        const std::string gone = dir.Write("gone.fth", ": soon-gone 1 ;\r\n");
        std::filesystem::create_directories(dir.Path("lib"));
        dir.Write("lib/a.fs", ": from-a 1 ;\r\n");
        dir.Write("lib/b.fs", "variable from-b\r\n");
        dir.Write("lib/c.fth", ": not-by-mask ;\r\n");
        std::string settings;
        {
            ListUnderTest u(single, dir.Path("lib"));
            u.t.term().show();
            u.t.term().FormActivate();
            u.list.btnFileClick();
            // Changes the scripted answer, as the one given to the constructor would choose
            // single.fth again.
            u.list.dlgOpen = [&](const std::string&) { return std::optional<std::string>(gone); };
            u.list.btnFileClick();
            // The mask takes a.fs and b.fs and leaves c.fth out. With single.fth and gone.fth that
            // makes four libraries, and none.fth, which does not exist, adds no fifth.
            u.list.txtMask->setText("*.fs");
            u.list.btnDirClick();
            u.list.dlgOpen = [&](const std::string&) {
                return std::optional<std::string>(dir.Path("none.fth"));
            };
            u.list.btnFileClick(); // not there: not remembered either
            QCOMPARE(u.t.bench.library.LoadedLibraries.size(), std::size_t(4));
            // Closing writes the settings, so the bytes are read after it, and before the end of
            // the block destroys the program.
            u.t.term().close();
            settings = ReadBytes(u.t.bench.SettingsPath("KelpoTED.ini"));
        }
        std::filesystem::remove(gone);
        std::string after;
        {
            TestProgram t({}, {{"KelpoTED.ini", settings}});
            TSearchResult found;
            QVERIFY(!FindWord(t.bench.library, "alone", found)); // only once the settings are read
            t.term().show();
            t.term().FormActivate();
            for (const char* word : {"alone", "from-a", "from-b"})
                QVERIFY2(FindWord(t.bench.library, word, found), word);
            QVERIFY(!FindWord(t.bench.library, "not-by-mask", found));
            // These are single.fth, a.fs and b.fs. Their words ALONE, FROM-A and FROM-B give the
            // two initials checked below.
            QCOMPARE(t.bench.library.LoadedLibraries.size(), std::size_t(3));
            QCOMPARE(t.program->frmLibList->txtMask->text(), QString("*.fs")); // the mask last used
            QCOMPARE(Count(Messages(t), "Library gone, no longer loaded at start: " + gone), 1);
            QCOMPARE(Plain(t.program->frmLibMan->rtTop), QString("A  F  "));
            t.term().close();
            after = ReadBytes(t.bench.SettingsPath("KelpoTED.ini"));
        }
        // The entry has to be out of the settings as well, or the next start would look for the
        // file again.
        QVERIFY(after.find(gone) == std::string::npos);
        {
            TestProgram t({}, {{"KelpoTED.ini", after}});
            t.term().show();
            t.term().FormActivate();
            QCOMPARE(t.bench.library.LoadedLibraries.size(), std::size_t(3));
            // Emptying the library must also drop the remembered entries, which the last start
            // shows by loading nothing.
            t.program->frmLibList->ToolButton2Click();
            t.term().close();
            after = ReadBytes(t.bench.SettingsPath("KelpoTED.ini"));
        }
        TestProgram t({}, {{"KelpoTED.ini", after}});
        t.term().show();
        t.term().FormActivate();
        QVERIFY(t.bench.library.LoadedLibraries.empty());
        QVERIFY(t.dialogs.messages.empty());
    }

    // A file the list names twice (through a link, with "..", or in a folder it names too) loads
    // once at start without an "already loaded", stays one entry as first written, and adding it
    // again under another name adds none.
    void aFileRememberedUnderTwoNamesIsOneEntry() {
        TempFolder dir;
        const std::string core = dir.Write("lib/core.fth", ": core 1 ;\r\n");
        dir.Write("lib/more.fth", ": more 1 ;\r\n");
        std::filesystem::create_symlink(core, dir.Path("link.fth"));
        const std::string settings = "[Library]\r\nCount=5\r\nLoad1=file " + core + "\r\nLoad2=file " +
                                     dir.Path("link.fth") + "\r\nLoad3=folder " + dir.Path("lib/*.fth") +
                                     "\r\nLoad4=file " + dir.Path("lib/../lib/core.fth") +
                                     "\r\nLoad5=folder " + dir.Path("lib/m*.fth") + "\r\n";
        std::string after;
        {
            // The dialogs answer with the link and the folder, so the two clicks further down try
            // to add what the list already has.
            ListUnderTest u(dir.Path("link.fth"), dir.Path("lib"), {{"KelpoTED.ini", settings}});
            TestProgram& t = u.t;
            t.term().show();
            t.term().FormActivate();
            t.Settle();
            QCOMPARE(t.bench.library.LoadedLibraries.size(), std::size_t(2));
            QCOMPARE(Count(Messages(t), "already loaded"), 0);
            // The first spelling wins: core.fth by the plain path of Load1, and the folder with
            // the mask of Load3.
            const std::vector<RememberedLoad> once{{RememberedLoad::Kind::File, core},
                                                   {RememberedLoad::Kind::Folder, dir.Path("lib/*.fth")}};
            QCOMPARE(u.list.Remembered, once);
            u.list.btnFileClick();
            u.list.btnDirClick();
            t.Settle();
            QCOMPARE(u.list.Remembered, once);
            t.term().close();
            after = ReadBytes(t.bench.SettingsPath("KelpoTED.ini"));
        }
        // The file written at the close must hold the same two entries, so the repeated ones do
        // not come back at a later start.
        QCOMPARE(ReadRememberedLoads(IniFile::Parse(after)),
                 (std::vector<RememberedLoad>{{RememberedLoad::Kind::File, core},
                                              {RememberedLoad::Kind::Folder, dir.Path("lib/*.fth")}}));
    }

#ifndef _WIN32
    // A name with a line break loads, but cannot be kept on a settings line: the user is told,
    // and the settings keep the other entries whole.
    void aFileWhoseNameHoldsALineBreakLoadsButIsNotKept() {
        TempFolder dir;
        // The line feed is part of the file's name. Windows allows no such name, hence the
        // condition around this test.
        const std::string odd = dir.Write("odd\nname.fth", ": odd 1 ;\r\n");
        const std::string plain = dir.Write("plain.fth", ": plain 1 ;\r\n");
        std::string after;
        {
            ListUnderTest u(odd, std::nullopt);
            u.t.term().show();
            u.t.term().FormActivate();
            u.list.btnFileClick();
            u.list.dlgOpen = [&](const std::string&) { return std::optional<std::string>(plain); };
            u.list.btnFileClick();
            u.t.Settle();
            QCOMPARE(u.t.bench.library.LoadedLibraries.size(), std::size_t(2));
            QCOMPARE(
                Count(Messages(u.t), "Library not kept for the next start, its name holds a line break: "),
                1);
            QCOMPARE(u.list.Remembered, (std::vector<RememberedLoad>{{ RememberedLoad::Kind::File, plain }}));
            u.t.term().close();
            after = ReadBytes(u.t.bench.SettingsPath("KelpoTED.ini"));
        }
        // Had the name been written, its second half would stand on a line of its own and spoil
        // the section.
        QVERIFY(after.find("name.fth") == std::string::npos);
        QCOMPARE(ReadRememberedLoads(IniFile::Parse(after)), (std::vector<RememberedLoad>{
                                                                 { RememberedLoad::Kind::File,
                                                                   plain }}));
    }
#endif

    // The remembered library loads at start in steps: the window is back in its event loop
    // before the library is whole, a send started meanwhile is refused with the message, and at
    // the end the list and the manager show it all. A relative entry is read beside the
    // settings file, not in the folder the program was started from.
    void theRememberedLibraryLoadsInStepsAtStart() {
        TempFolder many;
        // More than two full steps, so the load cannot end within the first one and a send can be
        // tried in between.
        const std::size_t files = 2 * LibDirStepFiles + 5;
        for (std::size_t i = 0; i < files; ++i)
            many.Write(NumberedName(i), ": w" + std::to_string(i) + " 1 ;\r\n");
        const std::string settings =
            "[Library]\r\nCount=2\r\nLoad1=folder " + many.Path("*.fth") + "\r\nLoad2=file rel.fth\r\n";
        // The second file is written beside the settings file, where the relative entry has to
        // find it.
        TestProgram t({}, {{"KelpoTED.ini", settings}, {"rel.fth", ": rel 1 ;\r\n"}});
        const Library& lib = t.bench.library;
        t.term().show();
        t.term().FormActivate();
        QVERIFY(t.term().Sends().Loading());
        // Activation loads exactly one step before it returns; the rest needs the event loop.
        QCOMPARE(lib.LoadedLibraries.size(), LibDirStepFiles);
        // Gives the send a file that exists, so that the refusal comes from the running load and
        // not from a missing file.
        t.term().SetCurrentFileName(many.Path(NumberedName(0)));
        t.term().SendTextFile();
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{LoadRunningMessage});
        t.Settle();
        QCOMPARE(lib.LoadedLibraries.size(), files + 1);
        TSearchResult found;
        QVERIFY(FindWord(lib, "rel", found));
        // The library name goes on after the path with the plus sign and the time, so only the
        // path is compared; 7 is the length of "rel.fth".
        QCOMPARE(found.Library.substr(0, t.bench.settingsFolder.size() + 7),
                 t.bench.settingsFolder + "rel.fth");
        QCOMPARE(Plain(t.program->frmLibList->rtLibNames).count('\n') + 1, int(files + 1));
        QCOMPARE(Plain(t.program->frmLibMan->rtTop), QString("R  W  "));
        // One entry for the folder and one for the file, however many files the folder held.
        QCOMPARE(t.program->frmLibList->Remembered.size(), std::size_t(2));

        // Closed before the load is over, the program still keeps the whole list.
        TestProgram closed({}, {{"KelpoTED.ini", settings}, {"rel.fth", ": rel 1 ;\r\n"}});
        closed.term().show();
        closed.term().FormActivate();
        QVERIFY(closed.term().Sends().Loading());
        // Closes after the first step. Settle then lets whatever is pending run, to show that the
        // load does not finish behind a closed window.
        closed.term().close();
        closed.Settle();
        QVERIFY(closed.bench.library.LoadedLibraries.size() < files);
        // The entry whose turn had not come is written back too, and rel.fth stays relative as it
        // was read.
        QCOMPARE(ReadRememberedLoads(IniFile::Parse(ReadBytes(closed.bench.SettingsPath("KelpoTED.ini")))),
                 (std::vector<RememberedLoad>{{RememberedLoad::Kind::Folder, many.Path("*.fth")},
                                              {RememberedLoad::Kind::File, "rel.fth"}}));
    }

    // What the start finds in place of a remembered library never stops it with a box: a file
    // that cannot be read is named and forgotten, one inside a folder named and passed over
    // while the folder's other files load, and entries that mean nothing are named.
    void aRememberedLibraryThatCannotBeReadIsNamedNotShownInABox() {
        TempFolder dir;
        // The length is given because the NUL would otherwise end the string: the 14 characters
        // include the NUL and the closing CR LF.
        const std::string binary = dir.Write("binary.fth", std::string(": half\0way ;\r\n", 14));
        std::filesystem::create_directories(dir.Path("lib"));
        dir.Write("lib/a.fs", ": from-a 1 ;\r\n");
        // By name this file lies between a.fs and c.fs, so the words of c.fs show that the
        // folder's load went on after it.
        const std::string broken = dir.Write("lib/b.fs", std::string("\0\0", 2));
        dir.Write("lib/c.fs", ": from-c 1 ;\r\n");
#ifndef _WIN32
        const std::string special = dir.Path("fifo.fth"); // opening it would wait for a writer
        QCOMPARE(::mkfifo(special.c_str(), 0600), 0);
#else
        const std::string special = dir.Write("nul.fth", std::string(1, '\0'));
#endif
        // Count says 2 although four entries follow. The messages expected below name the third
        // and the fourth as well, so reading does not stop at Count.
        const std::string settings = "[Library]\r\nCount=2\r\nLoad1=file " + binary + "\r\nLoad2=folder " +
                                     dir.Path("lib/*.fs") + "\r\nLoad3=file " + special +
                                     "\r\nLoad4=nonsense\r\n";
        std::string after;
        {
            TestProgram t({}, {{"KelpoTED.ini", settings}});
            t.term().show();
            t.term().FormActivate();
            // The description may be evaluated even when the check passes, and front on an empty
            // vector is undefined, hence the condition in it.
            QVERIFY2(t.dialogs.messages.empty(),
                     t.dialogs.messages.empty() ? "" : t.dialogs.messages.front().c_str());
            TSearchResult found;
            QVERIFY(FindWord(t.bench.library, "from-a", found));
            QVERIFY(FindWord(t.bench.library, "from-c", found)); // after the unreadable one
            const std::string shown = Messages(t);
            QCOMPARE(Count(shown, "Library unreadable, no longer loaded at start: " + binary), 1);
            QCOMPARE(Count(shown, "Library file unreadable, skipped: " + broken), 1);
            QCOMPARE(Count(shown, "Library unreadable, no longer loaded at start: " + special), 1);
            QCOMPARE(Count(shown, "Library setting not understood, passed over: Load4=nonsense"), 1);
            t.term().close();
            after = ReadBytes(t.bench.SettingsPath("KelpoTED.ini"));
        }
        const IniFile written = IniFile::Parse(after);
        // An unreadable file inside a folder does not cost the folder its entry. The two
        // unreadable single files and the line without meaning are dropped.
        QCOMPARE(ReadRememberedLoads(written),
                 (std::vector<RememberedLoad>{{RememberedLoad::Kind::Folder, dir.Path("lib/*.fs")}}));
    }

    // The word pane grows to its longest word, up to a third of the window, and its width comes
    // back at the next start.
    void theWordPaneFitsItsWordsAndKeepsItsWidth() {
        const std::string longWord = "ABSOLUTELY-LONG-WORD";
        std::string settings;
        {
            TestProgram t;
            t.term().show();
            t.term().FormActivate();
            Define(t.bench.library, longWord, 1, {": absolutely-long-word ;"});
            Define(t.bench.library, "B", 1, {": b ;"});
            // With 200 letters X this name is far wider than a third of the window, which brings
            // the upper limit into play.
            Define(t.bench.library, "B" + std::string(200, 'X'), 1, {": bxx ;"});
            TfrmLibMan& m = *t.program->frmLibMan;
            // A width of 900 makes the limit 300, the number the checks below use.
            m.resize(900, 400);
            m.show();
            QVERIFY(QTest::qWaitForWindowExposed(&m));
            m.RefreshLibraryManager();
            // The width before an initial is chosen; a refresh alone does not widen the pane.
            QCOMPARE(m.rtLeft->width(), 100);
            m.rtTopChosen(0); // "A"
            // Lets pending layout events run before the widths are read.
            QApplication::processEvents();
            // Measured in bold, since the look of a word type may set its words bold. The viewport
            // is compared and not the pane, because the frame takes part of the pane's width.
            QFont bold = m.rtLeft->font();
            bold.setBold(true);
            QVERIFY(m.rtLeft->viewport()->width() >
                    QFontMetrics(bold).horizontalAdvance(QString::fromStdString(longWord)));
            QVERIFY(m.rtLeft->width() < 300);
            // A maximum of 0 means there is nothing to scroll to, so the word fits whole.
            QCOMPARE(m.rtLeft->horizontalScrollBar()->maximum(), 0);
            const int fitted = m.rtLeft->width();
            m.rtTopChosen(3); // "B": a name longer than a third of the window
            QApplication::processEvents();
            // The splitter's handle takes its share of the window, so the limit is checked to
            // within one handle width.
            QVERIFY(std::abs(m.rtLeft->width() - 300) <= m.Splitter1->handleWidth());
            // Marking a name wider than the pane could scroll it towards the name's end; the
            // scroll bar has to stay at 0.
            QTest::keyClick(m.rtLeft, Qt::Key_Down); // to the long name: its start stays in view
            QVERIFY(m.rtLeft->textCursor().selectedText().startsWith("BXXX"));
            QCOMPARE(m.rtLeft->horizontalScrollBar()->value(), 0);
            m.rtTopChosen(0); // back to the short words: the pane stays as wide
            QApplication::processEvents();
            QVERIFY(m.rtLeft->width() > fitted);
            m.SetWordPaneWidth(180); // as a drag of the splitter leaves it
            t.term().close();
            settings = ReadBytes(t.bench.SettingsPath("KelpoTED.ini"));
        }
        // Looked up in the file and then seen as the width of a new program's pane, so that
        // writing and reading are both covered.
        QVERIFY(settings.find("wordsLM=180") != std::string::npos);
        TestProgram t({}, {{"KelpoTED.ini", settings}});
        t.term().show();
        t.term().FormActivate();
        TfrmLibMan& m = *t.program->frmLibMan;
        m.show();
        QVERIFY(QTest::qWaitForWindowExposed(&m));
        QCOMPARE(m.rtLeft->width(), 180);
    }

    // Both dialogs answer with nothing, which must leave the current file, the library and the
    // last folder with its mask as they were.
    void cancelledDialogsDoNothing() {
        ListUnderTest u(std::nullopt, std::nullopt);
        u.t.term().SetCurrentFileName("/somewhere/main.fth");
        u.list.btnFileClick();
        u.list.btnDirClick();
        QCOMPARE(u.t.term().CurrentFileName(), std::string("/somewhere/main.fth"));
        QVERIFY(u.t.bench.library.LoadedLibraries.empty());
        QVERIFY(u.list.LastLibDir.empty());
        QVERIFY(u.t.dialogs.messages.empty());
    }

    // Only the mask's extension counts; entries that are folders are reported, not loaded.
    void directoryMasks() {
        TempFolder dir;
        dir.Write("a.fth", ": a1 ;\r\n");
        dir.Write("b.fth", ": b1 ;\r\n");
        dir.Write("lib1.fth", ": l1 ;\r\n");
        dir.Write("notes.txt", ": n1 ;\r\n");
        // Also creates a folder named sub.fth, which a mask for .fth matches although it is no
        // file.
        dir.Write("sub.fth/inner.fth", ": i1 ;\r\n");
        // "*.fth" meets a.fth, b.fth and lib1.fth and the folder sub.fth: 3 loaded, 1 reported.
        // "lib*.fth" gives the same, as the part before the dot is ignored. "*" adds notes.txt,
        // and "*.txt" finds that alone. inner.fth is in no count, because folders inside the
        // folder are not searched.
        const struct {
            const char* mask;
            std::size_t loaded;
            int notFound;
        } cases[] = {{"*.fth", 3, 1}, {"lib*.fth", 3, 1}, {"*", 4, 1}, {"*.txt", 1, 0}};
        for (const auto& c : cases) {
            // Dir() ends with a separator. It is cut off here, so the click has to put one between
            // the folder and the mask.
            ListUnderTest u(std::nullopt, dir.Dir().substr(0, dir.Dir().size() - 1));
            u.list.txtMask->setText(c.mask);
            u.list.btnDirClick();
            QVERIFY2(u.t.bench.library.LoadedLibraries.size() == c.loaded, c.mask);
            QVERIFY2(Count(Messages(u.t), "Library File not found !! ") == c.notFound, c.mask);
            // Folder and mask are kept together in one pair of quotes, with the mask as typed even
            // where its extension alone decides.
            QCOMPARE(u.list.LastLibDir, "\"" + dir.Dir() + c.mask + "\"");
            QCOMPARE(Plain(u.list.rtLibNames).count('\n') + 1, int(c.loaded));
        }
    }

    // The chooser starts beside the current file until a folder has been chosen, then there.
    void folderChooserStart() {
        TempFolder dir;
        ListUnderTest u(std::nullopt, dir.Path("x"));
        u.t.term().SetCurrentFileName("/work/src/main.fth");
        u.list.btnDirClick();
        u.t.term().SetCurrentFileName("/elsewhere/other.fth");
        u.list.btnDirClick();
        // The second start is the chosen folder itself, although the current file lies elsewhere
        // by then.
        QCOMPARE(u.folderStarts, (std::vector<std::string>{"/work/src/", dir.Path("x")}));
    }

    void removeFilesEmptiesEverything() {
        TempFolder dir;
        const std::string path = dir.Write("core.fth", ": sq dup * ;\r\n");
        ListUnderTest u(path, std::nullopt);
        u.list.btnFileClick();
        TfrmLibMan& m = *u.t.program->frmLibMan;
        // Fills the word pane and the text pane, so that removing the files has something to empty
        // in all three.
        m.rtTopChosen(0);
        m.rtLeftChosen(0);
        QCOMPARE(Plain(m.rtRight), QString(": sq dup * ;\n"));
        // Set by hand to a value other than 0, because removing the files must reset the stack
        // depth too.
        u.t.bench.send.StackDepth = 2;
        u.list.ToolButton2Click();
        QCOMPARE(u.t.bench.library.IndexCount(), 0);
        QCOMPARE(u.t.bench.send.StackDepth, 0);
        QCOMPARE(Plain(u.list.rtLibNames), QString());
        QCOMPARE(Plain(m.rtTop) + Plain(m.rtLeft) + Plain(m.rtRight), QString());
        QCOMPARE(m.lbl1->text(), QString("Library"));
        std::int32_t type = 0;
        // The manager's word list has to be emptied along with the index, or a removed word would
        // still count as a library word.
        QVERIFY(!m.Manager().IsLibraryWord("sq", type));
    }

    // A file name beyond ASCII reaches the file system as the system spells it and the pane
    // shows it as the user named it.
    void nonAsciiFileName() {
        TempFolder dir;
        // The literal is split before "e.fth" because a hex escape takes in as many hex digits as
        // follow it, and e is one. The bytes before it are the UTF-8 form of two letters outside
        // ASCII.
        const std::string path = dir.Write("Gr\xC3\xB6\xC3\x9F"
                                           "e.fth",
                                           ": gross 1 ;\r\n");
        ListUnderTest u(path, std::nullopt);
        u.list.btnFileClick();
        QCOMPARE(u.t.bench.library.IndexCount(), 1);
        QVERIFY(Plain(u.list.rtLibNames)
                    .contains(QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                "e.fth+")));
        u.t.program->frmLibMan->rtTopChosen(0);
        u.t.program->frmLibMan->rtLeftChosen(0);
        QVERIFY(u.t.program->frmLibMan->lbl1->text().contains(QString::fromUtf8("Gr\xC3\xB6\xC3\x9F"
                                                                                "e.fth")));
    }

    // A full index, long names and a large folder: every file loaded once, every word listed.
    void largeLibraries() {
        TempFolder dir;
        std::string big;
        // With the long name the file defines IndexCapacity + 2 words, two more than the index can
        // take.
        for (int i = 0; i < IndexCapacity + 1; ++i)
            big += ": w" + std::to_string(i) + " 1 ;\r\n";
        const std::string longName(200, 'L');
        big += ": " + longName + " ;\r\n";
        const std::string path = dir.Write("big.fth", big);
        ListUnderTest u(path, std::nullopt);
        u.list.btnFileClick();
        QCOMPARE(u.t.bench.library.IndexCount(), IndexCapacity);
        // The generated names all differ, so the word list holds one word for each index entry.
        QCOMPARE(u.t.program->frmLibMan->Manager().WordList().Count(), std::size_t(IndexCapacity));
        QVERIFY(!u.t.dialogs.messages.empty()); // the index-full box, from the indexer
    }

    // The index filled by the start's load is told once in the message pane, with no box over a
    // window the user has not begun with; a load the user starts tells it in one box, however
    // many of its files meet the full index.
    void aFullIndexIsToldOncePerLoad() {
        TempFolder dir;
        // A repeated name takes a new index entry each time, so a.fth alone fills the index to the
        // last place and both b.fth and c.fth meet it full.
        std::string fills;
        for (int i = 0; i < IndexCapacity; ++i)
            fills += "variable x\r\n";
        dir.Write("lib/a.fth", fills);
        dir.Write("lib/b.fth", "variable b1 variable b2\r\n");
        dir.Write("lib/c.fth", "variable c\r\n");
        // c.fth is reached through the folder and named again by itself, yet it loads once, which
        // gives the three libraries below.
        ListUnderTest u(std::nullopt, dir.Path("lib"),
                        {{"KelpoTED.ini", "[Library]\r\nCount=2\r\nLoad1=folder " + dir.Path("lib/*.fth") +
                                              "\r\nLoad2=file " + dir.Path("lib/c.fth") + "\r\n"}});
        TestProgram& t = u.t;
        t.term().show();
        t.term().FormActivate();
        t.Settle();
        QCOMPARE(t.bench.library.IndexCount(), IndexCapacity);
        QCOMPARE(t.bench.library.LoadedLibraries.size(), std::size_t(3));
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{});
        QCOMPARE(Count(Messages(t), "Sorry maximum number of index entries reached"), 1);

        // Empties the library first, since files already loaded would be skipped and never meet
        // the full index.
        u.list.ToolButton2Click();
        u.list.btnDirClick();
        t.Settle();
        QCOMPARE(t.bench.library.LoadedLibraries.size(), std::size_t(3));
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{IndexFullMessage});
        // Still the one line from the start, so the user's load told it in the box alone.
        QCOMPARE(Count(Messages(t), "Sorry maximum number of index entries reached"), 1);
    }

    // The start's load meets a library text that cannot take a file: no send runs to be ended
    // and no port is open, so nothing goes to the board; the file is named and the rest loads.
    void aFileTheStartsLoadCannotFitIsToldOfAndNothingIsSent() {
        TempFolder dir;
        dir.Write("lib/a.fth", ": a 1 ;\r\n");
        dir.Write("lib/b.fth", ": bigger-than-what-is-left 1 ;\r\n");
        dir.Write("lib/c.fth", ": c 1 ;\r\n");
        TestProgram t(
            {}, {{"KelpoTED.ini", "[Library]\r\nCount=1\r\nLoad1=folder " + dir.Path("lib/*.fth") + "\r\n"}});
        // Has to be set before the activation, which begins the load. a.fth and c.fth have 7
        // characters of text each and fit into 20 together, even with their line ends. The 30
        // characters of b.fth exceed the limit by themselves.
        t.bench.library.TextLimit = 20;
        t.term().show();
        t.term().FormActivate();
        t.Settle();
        QCOMPARE(t.bench.library.LoadedLibraries.size(), std::size_t(2));
        const std::string shown = Messages(t);
        QCOMPARE(Count(shown, "Cant open library file   " + dir.Path("lib/b.fth")), 1);
        QCOMPARE(Count(shown, "the library is full"), 1);
        QCOMPARE(Count(shown, "Port is not open"), 0);
        QCOMPARE(Count(shown, "Processing"), 0);
        QCOMPARE(t.serial.written, std::string());
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{});
        // The folder stays remembered although one of its files did not fit.
        QCOMPARE(t.program->frmLibList->Remembered.size(), std::size_t(1));
    }

    // Loads 2000 files that share one long word, to see that none is left out and that the shared
    // name is listed once: 2000 different m words and one more make 2001.
    void largeFolder() {
        const std::string longName(200, 'L');
        TempFolder many;
        for (int i = 0; i < 2000; ++i)
            many.Write("f" + std::to_string(i) + ".fth",
                       ": m" + std::to_string(i) + " ;\r\n: " + longName + " ;\r\n");
        ListUnderTest v(std::nullopt, many.Dir().substr(0, many.Dir().size() - 1));
        v.list.btnDirClick();
        v.t.Settle();
        QCOMPARE(v.t.bench.library.LoadedLibraries.size(), std::size_t(2000));
        QCOMPARE(Plain(v.list.rtLibNames).count('\n'), 1999);
        TfrmLibMan& m = *v.t.program->frmLibMan;
        QCOMPARE(m.Manager().WordList().Count(), std::size_t(2001)); // the long name once
        QCOMPARE(Plain(m.rtTop), QString("L  M  "));
        m.rtTopChosen(0);
        QCOMPARE(Plain(m.rtLeft), QString::fromStdString(longName + "\n"));
    }

    // A folder of many files loads in steps with the event loop in between; meanwhile sends,
    // other loads and "Remove Files" are refused and change nothing, and the library at the end
    // is the one a load at once gives, up to the unreadable file it stops at with its box.
    void aLargeFolderLoadsInSteps() {
        TempFolder many;
        const std::size_t files = 3 * LibDirStepFiles + 10;
        for (std::size_t i = 0; i < files; ++i)
            many.Write(NumberedName(i),
                       ": w" + std::to_string(i) + " 1 ;\r\nvariable v" + std::to_string(i) + "\r\n");
        // The broken file's name is that of file number stopsAt with more letters, so it sorts
        // right behind it. Files 0 to stopsAt load, which makes stopsAt + 1, and those after it
        // must not.
        const std::size_t stopsAt = 2 * LibDirStepFiles + 5;
        const std::string broken = many.Write(NumberedName(stopsAt) + "x.fth", std::string("\0\0", 2));
        ListUnderTest u(std::nullopt, many.Dir().substr(0, many.Dir().size() - 1));
        u.t.term().SetCurrentFileName(many.Path(NumberedName(0)));
        const Library& lib = u.t.bench.library;
        // The click loads the first step before it returns; the remaining steps wait for the event
        // loop.
        u.list.btnDirClick();
        QVERIFY(u.t.term().Sends().Running());
        QCOMPARE(lib.LoadedLibraries.size(), LibDirStepFiles);

        // Four attempts during the load bring the same message four times, and neither the library
        // nor the index may change, not even through Remove Files.
        u.t.term().SendTextFile();
        u.list.btnDirClick();
        u.list.btnFileClick();
        u.list.ToolButton2Click();
        QCOMPARE(u.t.dialogs.messages, std::vector<std::string>(4, LoadRunningMessage));
        QCOMPARE(lib.LoadedLibraries.size(), LibDirStepFiles);
        // Each file brings two words, a w and a v with its number.
        QCOMPARE(lib.IndexCount(), 2 * static_cast<std::int32_t>(LibDirStepFiles));

        // Turns the event loop until the count changes. It has to stand at two whole steps then,
        // so the files of one step load without a return to the loop.
        while (lib.LoadedLibraries.size() == LibDirStepFiles)
            u.t.pump.ProcessOnce();
        QCOMPARE(lib.LoadedLibraries.size(), 2 * LibDirStepFiles);
        u.t.Settle();

        // Loads the same folder and mask at once in a second program, as the standard to compare
        // with. The broken file throws here, and the text of the exception must equal that of the
        // box from the load in steps.
        TestProgram once;
        std::string onceError;
        try {
            SendContext ctx = once.term().Sends().Context();
            LoadLibraryDir(ctx, u.list.LastLibDir);
        } catch (const LibraryReadError& e) {
            onceError = e.what();
        }
        const Library& ref = once.bench.library;
        QCOMPARE(lib.LoadedLibraries.size(), stopsAt + 1);
        QCOMPARE(lib.LoadedLibraries.Lines(), ref.LoadedLibraries.Lines());
        QCOMPARE(lib.LibraryLines.Lines(), ref.LibraryLines.Lines());
        QCOMPARE(lib.IndexCount(), ref.IndexCount());
        // The counts were compared just before, so the same positions exist in both. FileIndex
        // shows that the words also belong to the same files.
        for (std::size_t i = 0; i < lib.LibraryIndex.size(); ++i)
            QVERIFY(lib.LibraryIndex[i].Name == ref.LibraryIndex[i].Name &&
                    lib.LibraryIndex[i].Line == ref.LibraryIndex[i].Line &&
                    lib.LibraryIndex[i].FileIndex == ref.LibraryIndex[i].FileIndex);
        // The message panes agree line for line, so the refused attempts left nothing there.
        QCOMPARE(Messages(u.t), Messages(once));
        QVERIFY(!onceError.empty());
        QCOMPARE(u.t.dialogs.messages.back(), onceError);
        QCOMPARE(Plain(u.list.rtLibNames).count('\n') + 1, int(stopsAt + 1));
        // The windows are brought up to date even though the load ended with an error.
        QCOMPARE(u.t.program->frmLibMan->Manager().WordList().Count(), lib.LibraryIndex.size());

        // Once it is over, the library can be emptied again.
        u.list.ToolButton2Click();
        QVERIFY(lib.LoadedLibraries.empty());
    }

    // Cancel ends a load in steps before its next file; what it loaded stays whole. During a
    // send a folder loads in steps between two of its lines, the send waiting for it, so that its
    // next line finds the words.
    void aLoadInStepsIsCancelledAndASendsLoadIsWhole() {
        TempFolder many;
        const std::size_t files = 2 * LibDirStepFiles;
        for (std::size_t i = 0; i < files; ++i)
            many.Write(NumberedName(i), ": w" + std::to_string(i) + " 1 ;\r\n");
        ListUnderTest u(std::nullopt, many.Dir().substr(0, many.Dir().size() - 1));
        const Library& lib = u.t.bench.library;
        u.list.btnDirClick();
        // The first step is loaded by now, and the cancel has to be noticed before the second
        // begins.
        u.t.term().CancelSend1Click();
        u.t.Settle();
        QCOMPARE(lib.LoadedLibraries.size(), LibDirStepFiles);
        QCOMPARE(lib.IndexCount(), static_cast<std::int32_t>(LibDirStepFiles));
        QCOMPARE(Count(Messages(u.t), "Library load cancelled"), 1);
        QCOMPARE(Plain(u.list.rtLibNames).count('\n') + 1, int(LibDirStepFiles));

        // Begins the second half with an empty library, so that the counts below come from the
        // load during the send alone.
        u.list.ToolButton2Click();
        u.t.serial.open = true;
        u.t.serial.number = 3;
        ScriptedBoard board(u.t.serial);
        board.checkWords = true;
        TempFolder src;
        // The word of the last file is known only when the whole folder is loaded, so finding it
        // shows that the send waited.
        const std::string last = "w" + std::to_string(files - 1);
        u.t.term().SetCurrentFileName(src.Write("main.fth", "1 .\r\n" + last + " .\r\n"));
        std::optional<std::size_t> atClick, atNextLine;
        // Called with a line the board receives. The send passes "1 ." and the next line twice, so
        // the empty optionals see to it that the folder is chosen once and the first counts are
        // kept. An empty result gives no scripted answer of its own.
        board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "1 ." && !atClick) {
                u.list.btnDirClick(); // while the board answers the line
                atClick = lib.LoadedLibraries.size();
            }
            if (line == last + " ." && !atNextLine) atNextLine = lib.LoadedLibraries.size();
            return std::nullopt;
        };
        u.t.term().ReSendTextFile1Click();
        bool stepped = false; // the event loop ran while the folder was part loaded
        while (u.t.term().Sends().Running()) {
            u.t.pump.ProcessOnce();
            stepped = stepped || (lib.LoadedLibraries.size() > 0 && lib.LoadedLibraries.size() < files);
        }
        // A click during a send loads nothing at once; the folder has to wait until the send is
        // between two lines.
        QCOMPARE(atClick, std::optional<std::size_t>(0));
        QVERIFY(stepped);
        QCOMPARE(atNextLine, std::optional<std::size_t>(files));
        QCOMPARE(lib.LoadedLibraries.size(), files);
        // The board did not know the word; the send found it in what the folder gave.
        QCOMPARE(board.lines, (std::vector<std::string>{"LOADF", "1 .", last + " .", ": " + last + " 1 ;",
                                                        "1 .", last + " .", ";ss"}));
        QCOMPARE(u.t.term().staPanels[1]->text(), QString("Sent"));
        QCOMPARE(Plain(u.list.rtLibNames).count('\n') + 1, int(files));
        QVERIFY(u.t.dialogs.messages.empty());
    }

    // A send cancelled before its next line leaves the folder chosen meanwhile to load on its own
    // once the send is over (as a simple send, which loads no library, does).
    void aFolderChosenDuringASendThatEndsLoadsAfterIt() {
        TempFolder dir;
        dir.Write("a.fth", ": a1 ;\r\n");
        ListUnderTest u(std::nullopt, dir.Dir().substr(0, dir.Dir().size() - 1));
        u.t.serial.open = true;
        u.t.serial.number = 3;
        ScriptedBoard board(u.t.serial);
        TempFolder src;
        u.t.term().SetCurrentFileName(src.Write("main.fth", "1 .\r\n2 .\r\n"));
        // Chooses the folder and cancels while the board is still at "1 .", so the waiting load
        // has no next line to go before.
        board.rule = [&](const std::string& line) -> std::optional<std::string> {
            if (line == "1 .") {
                u.list.btnDirClick();
                u.t.term().CancelSend1Click();
            }
            return std::nullopt;
        };
        u.t.term().ReSendTextFile1Click();
        u.t.Settle();
        // The load was put off until the send had ended and was not lost with it.
        QCOMPARE(u.t.bench.library.LoadedLibraries.size(), std::size_t(1));
        QVERIFY(std::find(board.lines.begin(), board.lines.end(), "2 .") == board.lines.end());
        QVERIFY(u.t.dialogs.messages.empty());
    }
};

// Supplies a main that creates the QApplication the widgets need and runs the slots. The moc file
// is included after the class because the class is declared in a source file and not in a header.
QTEST_MAIN(LibraryWindowsTest)
#include "LibraryWindows_qtest.moc"
