/*
 * Checks the word types window, which edits the table of KPwordTypes.txt in a grid and passes it
 * on to the program. Cases build the window on a WordTypeTable, paths for loading and saving, and
 * scripted FakeDialogs, or start a TestProgram to see the effect on library and editor.
 * Construction fills grid and table from the file; typing changes the grid, and a save brings both
 * file and table up to date. WordTypesChanged marks edits not yet saved and decides whether
 * closing asks. Rows of the grid widget count from 0 below the heading, so widget row 2 is row 3
 * of the file.
 */
#include "editor/ui/WordTypesWindow.h"
#include "library/LibraryIndex.h"
#include "platform/ColourName.h"
#include "support/FakeDialogs.h"
#include "support/FileBytes.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextLayout>
#include <QToolButton>
#include <fstream>

namespace {

// A standard 5 by 30 file with ":" in row 1 and "(" in row 20.
std::string StandardFile() {
    // The file lists the cells column after column, one to a line, behind two lines with the
    // column and row counts. Five columns of 30 rows, heading included, make 152 lines.
    std::vector<std::vector<std::string>> columns(5);
    const char* headings[] = {"Type", "Begins", "Ends", "Style", "Colour"};
    for (int c = 0; c < 5; ++c)
        columns[c].push_back(headings[c]);
    for (int r = 1; r < 30; ++r) {
        columns[0].push_back(std::to_string(r));
        // Row 1 serves as a keyword and row 20 as a comment, since types from 20 on are the
        // comment ones; all other rows stay free with empty markers.
        columns[1].push_back(r == 1 ? ":" : r == 20 ? "(" : "");
        columns[2].push_back(r == 1 ? ";" : r == 20 ? ")" : "");
        columns[3].push_back(r == 1 ? "BOLD" : "NONE");
        columns[4].push_back(r == 1 ? "255" : "-16777208");
    }
    std::string out = "5\r\n30\r\n";
    for (const auto& column : columns)
        for (const auto& cell : column)
            out += cell + "\r\n";
    return out;
}

} // namespace

// The temporary folder lives as long as the test object, so a file written by one case is still
// there in the next. A case that needs KPwordTypes.txt in a given state has to write it first.
class WordTypesWindowTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir;
    std::string Path(const char* name) const { return dir.filePath(name).toStdString(); }

    // Opening truncates, which removes what an earlier case left. Binary mode keeps the CRLF pairs
    // from being expanded again on Windows, and the unnamed stream is closed before the path is
    // returned.
    std::string WriteStandardFile() {
        std::string path = Path("KPwordTypes.txt");
        std::ofstream(path, std::ios::binary) << StandardFile();
        return path;
    }

    // Types into the cell through its in-place editor, key by key.
    static void TypeInto(QTableWidget& grid, int row, int column, const char* keys) {
        // No Enter or Tab follows the typing, so the in-place editor stays open and the caller
        // sees the window in the middle of an edit.
        grid.setCurrentCell(row, column);
        grid.editItem(grid.item(row, column));
        // The open editor is a child of the grid's viewport. A failed QVERIFY here leaves just
        // this helper: the case counts as failed, but its next lines still run.
        auto* editor = grid.viewport()->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, keys);
    }

    // A window on the standard file, its boxes answered from a script.
    struct OnStandardFile {
        // The order of the members matters: they are built as declared, and the window is
        // constructed from the dialogs, the table and the path. It is also destroyed first, while
        // these still exist.
        FakeDialogs dialogs;
        WordTypeTable table;
        std::string path;
        TfrmWordTypes w;
        // Loading and saving use the same file, so a save can be checked by reading path again.
        explicit OnStandardFile(std::string file) : path(std::move(file)), w(table, {path, path}, dialogs) {}
    };

    // visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the
    // table widget. The window must be shown and the cell in view.
    static void ClickCell(QTableWidget& grid, int row, int column) {
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualItemRect(grid.item(row, column)).center());
    }

private slots:
    // QTest calls init before each case and skips the case if it fails, so no case runs without
    // the folder.
    void init() { QVERIFY(dir.isValid()); }

    void withNoFileTheWindowShowsHeadingNumbersAndTheMessage() {
        FakeDialogs dialogs;
        WordTypeTable table;
        // Puts ":" into the table beforehand. Without it the later check that ":" is not found
        // would also pass if a failed load left old entries in place.
        table.SetEntry(1, TwordTypes{1, ":", ";", Styles::Bold, 0});
        TfrmWordTypes w(table, {Path("missing.txt"), Path("KPwordTypes.txt")}, dialogs);

        QCOMPARE(dialogs.messages,
                 std::vector<std::string>{
                     "KPwordTypes.txt file missing. This needs to go in the\rApplication directory"});
        QCOMPARE(w.windowTitle(), QString("Word Types"));
        QCOMPARE(w.pnlFooter->text(), QString("Use Type 20 and above for Comment values"));
        QCOMPARE(w.ToolButton1->toolTip(), QString("Close"));
        QCOMPARE(w.ToolButton2->toolTip(), QString("Save"));
        QCOMPARE(w.rtIp->toPlainText(),
                 QString("For Style use\nItalic\nBold\nNone\nUnderline\nUB\nUI\nFor Colour use Picker\n"));
        QCOMPARE(w.stgWordTypes->columnCount(), 5);
        QCOMPARE(w.stgWordTypes->rowCount(), 29); // rows 1 to 29 under the heading
        QCOMPARE(w.stgWordTypes->horizontalHeaderItem(3)->text(), QString("Style"));
        QCOMPARE(w.stgWordTypes->item(28, 0)->text(), QString("29"));
        QCOMPARE(w.stgWordTypes->item(0, 1)->text(), QString(""));
        WordTypeGrid expected;
        // Comparing the whole grid also covers the cells not looked at one by one: nothing but the
        // headings and the type numbers may be filled in.
        PutHeadingAndNumbers(expected);
        QVERIFY(w.Grid() == expected);
        QVERIFY(!table.FindKeyword(":")); // the table holds nothing a failed load did not read
        QVERIFY(!w.WordTypesChanged);
        QVERIFY(dialogs.questions.empty());
    }

    // The user's own file lacks a row the program ships: the grid shows it in use and says so,
    // closing asks nothing, and only a Save writes it into the file.
    void anOlderOwnFileShowsTheShippedRowsItLacksAndSaveWritesThem() {
        const std::string shippedPath = KELPO_SOURCE_DIR "/data/KPwordTypes.txt";
        WordTypeGrid own;
        WordTypeTable table;
        QVERIFY(LoadWordTypes(own, table, shippedPath));
        // WordTypeGrid takes the column first and counts the heading as row 0, so (1, 16) is the
        // widget's item(15, 1). Leaving out "alias" turns the shipped table into an older one.
        own.SetCell(1, 16, "synonym");
        const std::string path = Path("KPwordTypes.txt");
        std::ofstream(path, std::ios::binary) << WordTypesText(own);
        FakeDialogs dialogs;
        // The third path names the shipped file, which the window compares with the user's own.
        TfrmWordTypes w(table, {path, path, shippedPath}, dialogs);
        QCOMPARE(w.stgWordTypes->item(15, 1)->text(), QString("synonym alias"));
        QVERIFY(table.FindKeyword("alias"));
        QVERIFY(w.statusBar()->currentMessage().startsWith("Row 16: shipped word types that"));
        QCOMPARE(w.stgWordTypes->item(15, 1)->toolTip(), w.statusBar()->currentMessage());
        // Showing the added word must not touch the file.
        QCOMPARE(ReadBytes(path), WordTypesText(own));
        w.show();
        // A word added from the shipped table is no edit by the user, so closing has nothing to
        // ask.
        w.close();
        QVERIFY(dialogs.questions.empty());
        // Calls the handler directly, which also works on the hidden window. After the save the
        // file holds the shipped word, so the tooltip that pointed out the row has to go.
        w.ToolButton2Click();
        WordTypeGrid saved;
        QVERIFY(LoadWordTypes(saved, table, path));
        QCOMPARE(saved.Cell(1, 16), std::string("synonym alias"));
        QVERIFY(w.stgWordTypes->item(15, 1)->toolTip().isEmpty());
    }

    void typingThenClosingAsksAndYesSavesTheFileOnly() {
        FakeDialogs dialogs;
        WordTypeTable table;
        std::string path = WriteStandardFile();
        TfrmWordTypes w(table, {path, path}, dialogs);
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(w.stgWordTypes->horizontalHeaderItem(0)->text(), QString("Type"));
        QCOMPARE(w.stgWordTypes->item(0, 1)->text(), QString(":"));
        QCOMPARE(table.FindKeyword(":")->colour, 255u);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        TypeInto(*w.stgWordTypes, 0, 1, "def");
        // The flag is already set while the editor is still open, so an edit not finished with
        // Enter or Tab counts as well.
        QVERIFY(w.WordTypesChanged);
        QCOMPARE(w.stgWordTypes->item(0, 1)->text(), QString("def")); // the cell follows every key
        // Sent to the editor because it has the keyboard during an edit.
        QTest::keyClick(w.stgWordTypes->viewport()->findChild<QLineEdit*>(), Qt::Key_Tab);
        QCOMPARE(w.stgWordTypes->currentColumn(), 2); // Tab goes on to the next cell

        int changes = 0;
        // Attached after loading, so the count covers the save alone, which must notify exactly
        // once.
        w.onTableChanged = [&] { ++changes; };
        // FakeDialogs takes its answers from this list; true stands for Yes.
        dialogs.answers = {true};
        w.ToolButton1->click();
        QCOMPARE(dialogs.questions, std::vector<std::string>{"Data Changed - Save?"});
        QVERIFY(!w.isVisible());
        QVERIFY(!w.WordTypesChanged);
        std::string saved = StandardFile();
        // The line ends in the search text make sure that a whole cell holding ":" is found. Its 5
        // characters are replaced together with the line ends around the new word.
        saved.replace(saved.find("\r\n:\r\n"), 5, "\r\ndef\r\n");
        QCOMPARE(ReadBytes(path), saved);
        // The old keyword must be gone, not just joined by the new one.
        QVERIFY(!table.FindKeyword(":")); // the table follows the saved file at once
        QCOMPARE(table.FindKeyword("def")->endMarker, std::string(";"));
        QCOMPARE(changes, 1);
        QCOMPARE(w.statusBar()->currentMessage(), QString::fromStdString("Saved " + path));

        w.show();
        w.close(); // nothing changed since the save
        QCOMPARE(dialogs.questions.size(), std::size_t(1));
    }

    // No answer is scripted here, which FakeDialogs treats as No: the window hides, but the edit
    // and its flag remain.
    void answeringNoKeepsTheFlagAndTheQuestionComesAgain() {
        FakeDialogs dialogs;
        WordTypeTable table;
        std::string path = WriteStandardFile();
        TfrmWordTypes w(table, {path, path}, dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TypeInto(*w.stgWordTypes, 3, 2, "x");
        w.close();
        QVERIFY(!w.isVisible());
        QVERIFY(w.WordTypesChanged);
        QCOMPARE(ReadBytes(path), StandardFile());
        w.show();
        w.close();
        // Two closes give two questions, because answering No does not count as dealing with the
        // edit.
        QCOMPARE(dialogs.questions.size(), std::size_t(2));
        QCOMPARE(w.stgWordTypes->item(3, 2)->text(), QString("x")); // hiding keeps the grid
    }

    // Tab goes from cell to cell, so the grid must not hold the keyboard: Ctrl+Tab leads out
    // of it to the Save button, and Ctrl+S saves from anywhere in the window.
    void theKeyboardAloneReachesSave() {
        OnStandardFile on(WriteStandardFile());
        TfrmWordTypes& w = on.w;
        const std::string& path = on.path;
        w.show();
        // Keyboard focus and shortcuts work in the active window, so exposure alone is not enough
        // for this case.
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.stgWordTypes->setFocus();
        TypeInto(*w.stgWordTypes, 0, 1, "def");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier); // from the editor
        QVERIFY(!w.stgWordTypes->isAncestorOf(QApplication::focusWidget()));
        QVERIFY(QApplication::focusWidget() != w.stgWordTypes);
        // How many stops lie before the Save button is left open, but the limit of five lets the
        // case fail instead of looping forever if the focus never gets there.
        for (int i = 0; i < 5 && QApplication::focusWidget() != w.ToolButton2; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), w.ToolButton2);
        // Space presses the button that has the focus, so the save happens without the mouse.
        QTest::keyClick(w.ToolButton2, Qt::Key_Space);
        QVERIFY(!w.WordTypesChanged);
        QVERIFY(ReadBytes(path).find("\r\ndef\r\n") != std::string::npos);
        QTest::keyClick(w.ToolButton2, Qt::Key_Tab, Qt::ShiftModifier | Qt::ControlModifier);

        // Closed editors are deleted later, through a posted event. Handling it now keeps
        // TypeInto's findChild from picking up the old editor instead of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); // the first editor
        TypeInto(*w.stgWordTypes, 0, 1, "xyz");
        // Goes to the widget with the focus, here the cell editor, so the shortcut has to work in
        // the middle of an edit.
        QTest::keySequence(QApplication::focusWidget(), QKeySequence::Save);
        QTRY_VERIFY(!w.WordTypesChanged); // a shortcut presses its button visibly, a moment later
        QVERIFY(ReadBytes(path).find("\r\nxyz\r\n") != std::string::npos);
        QVERIFY(on.dialogs.messages.empty());
    }

    // A Type that is no number would end the table at its row from then on: such a grid is
    // not saved, and closing keeps the window with the edit open.
    void aTypeThatIsNoNumberIsNotSaved() {
        OnStandardFile on(WriteStandardFile());
        TfrmWordTypes& w = on.w;
        FakeDialogs& dialogs = on.dialogs;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        int changes = 0;
        w.onTableChanged = [&] { ++changes; };
        // Starts with a digit on purpose: a conversion that stopped at the first bad character
        // would accept it as 3. Widget row 2 appears as row 3 in the message.
        TypeInto(*w.stgWordTypes, 2, 0, "3x");
        w.ToolButton2->click();
        QCOMPARE(dialogs.messages,
                 std::vector<std::string>{"Not saved: the Type of row 3, \"3x\", is no number"});
        QCOMPARE(ReadBytes(on.path), StandardFile());
        QVERIFY(on.table.FindCommentBegin("(")); // the rows below it stay in the table
        QCOMPARE(changes, 0);
        // Yes asks for a save, the save is refused because of the same cell, and so the close must
        // be refused too.
        dialogs.answers = {true};
        w.close();
        QVERIFY(w.isVisible());
        QVERIFY(w.WordTypesChanged);
    }

    // Edits left in the window are asked about when the program ends, not lost with it.
    void theProgramsEndAsksAboutUnsavedWordTypes() {
        TestProgram t;
        TfrmWordTypes& w = *t.program->frmWordTypes;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // Leaves the editor open and the window showing, so the edit is unsaved when the terminal
        // window closes.
        TypeInto(*w.stgWordTypes, 17, 1, "code");
        t.term().show();
        t.dialogs.answers = {true};
        // Closing the terminal window ends the program, which must pass through the same question
        // as closing the word types window.
        t.term().close();
        QCOMPARE(t.dialogs.questions, std::vector<std::string>{"Data Changed - Save?"});
        // With Yes the edit goes into the copy in the settings folder.
        QVERIFY(ReadBytes(t.bench.SettingsPath("KPwordTypes.txt")).find("\r\ncode\r\n") != std::string::npos);
    }

    void pickingAColourFillsTheCellAndCountsAsAChange() {
        FakeDialogs dialogs;
        WordTypeTable table;
        std::string path = WriteStandardFile();
        TfrmWordTypes w(table, {path, path}, dialogs);
        std::vector<ColourValue> starts;
        // Holds one answer for each expected call, the empty one standing for Cancel. The third
        // click is outside the colour column and must not call the picker, as no answer is left
        // for it.
        std::vector<std::optional<ColourValue>> answers = {Colours::Rgb(10, 20, 30), std::nullopt};
        // Takes the place of the colour dialog: it notes the colour the dialog would open with and
        // returns the next scripted answer.
        w.dlgCol2 = [&](ColourValue start) {
            starts.push_back(start);
            auto a = answers.front();
            answers.erase(answers.begin());
            return a;
        };
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        ClickCell(*w.stgWordTypes, 4, 4);
        QCOMPARE(w.stgWordTypes->item(4, 4)->text(), QString::number(Colours::Rgb(10, 20, 30)));
        ClickCell(*w.stgWordTypes, 6, 4); // cancelled: the cell keeps its text
        QCOMPARE(w.stgWordTypes->item(6, 4)->text(), QString("-16777208"));
        ClickCell(*w.stgWordTypes, 6, 3); // not the colour column
        // The picker opens with the colour picked last, not with that of the clicked cell: the
        // second start is Rgb(10, 20, 30), although cell (6, 4) holds another number.
        QCOMPARE(starts, (std::vector<ColourValue>{Colours::Black, Colours::Rgb(10, 20, 30)}));

        QVERIFY(w.WordTypesChanged);
        w.close(); // answered No: the file stays, the question comes again next time
        QCOMPARE(dialogs.questions, std::vector<std::string>{"Data Changed - Save?"});
        QVERIFY(!w.isVisible());
        QCOMPARE(ReadBytes(path), StandardFile());

        w.ToolButton2->click(); // a picked colour is saved like any cell
        QVERIFY(ReadBytes(path).find("\r\n" + std::to_string(Colours::Rgb(10, 20, 30)) + "\r\n") !=
                std::string::npos);
    }

    // Loads from the shipped file and saves into the settings folder, where no copy exists until
    // the first save. Equal bytes then show that a pass through the grid loses nothing of the
    // shipped table.
    void theProgramStartsWithTheShippedWordTypesAndSavesToItsSettingsFolder() {
        TestProgram t;
        QVERIFY(t.dialogs.messages.empty());
        QCOMPARE(t.bench.wordTypes.FindKeyword(":")->endMarker, std::string(";"));
        QVERIFY(t.bench.wordTypes.FindCommentBegin("//"));
        TfrmWordTypes& w = *t.program->frmWordTypes;
        QVERIFY(!w.isVisible());
        QString copy = t.folder.filePath("KPwordTypes.txt");
        QVERIFY(!QFile::exists(copy));
        w.ToolButton2->click();
        QCOMPARE(ReadBytes(copy.toStdString()),
                 ReadBytes(t.folder.filePath("share/kelpoterm/KPwordTypes.txt").toStdString()));
    }

    void aSaveThatFailsShowsTheErrorAndKeepsTheWindowOpen() {
        FakeDialogs dialogs;
        WordTypeTable table;
        std::string path = WriteStandardFile();
        // Loading and saving have different paths here, so the load succeeds and just the save
        // fails, its folder being absent.
        std::string nowhere = Path("no/such/folder/KPwordTypes.txt");
        TfrmWordTypes w(table, {path, nowhere}, dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        TypeInto(*w.stgWordTypes, 0, 1, "q");

        w.ToolButton2->click();
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(dialogs.messages[0].find("no/such/folder") != std::string::npos);
        QVERIFY(w.WordTypesChanged);

        // Saving through the question on closing must fail in the same way as the button: one more
        // message, the window open and the edit still marked.
        dialogs.answers = {true};
        w.close();
        QCOMPARE(dialogs.messages.size(), std::size_t(2));
        QVERIFY(w.isVisible());
        QVERIFY(w.WordTypesChanged);
    }

    // After a failed load the grid may hold less than the file, so saving over that file needs the
    // user's consent. The case goes through a refused save, a No, a Yes and a save without a
    // question.
    void aFailedLoadIsNamedAndSaveAsksBeforeReplacingTheFile() {
        std::string text = StandardFile();
        const std::string bad = "\r\n3\r\n"; // the Type cell of row 3, line 6 of the file
        text.replace(text.find(bad), bad.size(), "\r\nthree\r\n");
        std::string path = Path("KPwordTypes.txt");
        std::ofstream(path, std::ios::binary) << text;
        FakeDialogs dialogs;
        WordTypeTable table;
        TfrmWordTypes w(table, {path, path}, dialogs);
        QCOMPARE(dialogs.messages.size(), std::size_t(1));
        QVERIFY(dialogs.messages[0].find(path + ":6: ") != std::string::npos);
        QVERIFY(dialogs.messages[0].find("\"three\"") != std::string::npos);
        // The unreadable text stays visible in its cell, so the user can correct it there.
        QCOMPARE(w.stgWordTypes->item(2, 0)->text(), QString("three"));
        w.ToolButton2->click(); // such a cell is put right before anything is saved
        QCOMPARE(dialogs.messages.size(), std::size_t(2));
        QVERIFY(dialogs.questions.empty());
        w.stgWordTypes->item(2, 0)->setText("3");

        dialogs.answers = {false};
        w.ToolButton2->click();
        QCOMPARE(dialogs.questions.size(), std::size_t(1));
        // The question repeats the place of the load error, so the user knows why it is asked.
        QVERIFY(dialogs.questions[0].find(path + ":6: ") != std::string::npos);
        QCOMPARE(ReadBytes(path), text); // not replaced by the partial grid

        dialogs.answers = {true};
        w.ToolButton2->click();
        QCOMPARE(dialogs.questions.size(), std::size_t(2));
        QVERIFY(ReadBytes(path) != text);
        w.ToolButton2->click(); // the file now holds the grid: no more question
        QCOMPARE(dialogs.questions.size(), std::size_t(2));
    }

    void aByteOrderMarkIsReadPastAndKept() {
        std::string path = Path("KPwordTypes.txt");
        // The mark is joined to the text at run time. Within a single literal the "5" that follows
        // would be read as a further hex digit of the last escape.
        std::ofstream(path, std::ios::binary) << "\xEF\xBB\xBF" + StandardFile();
        FakeDialogs dialogs;
        WordTypeTable table;
        TfrmWordTypes w(table, {path, path}, dialogs);
        QVERIFY(dialogs.messages.empty());
        // The mark stands directly before the column count, so a load that did not skip it could
        // not read that number.
        QCOMPARE(table.FindKeyword(":")->endMarker, std::string(";"));
        w.ToolButton2->click();
        QCOMPARE(ReadBytes(path), "\xEF\xBB\xBF" + StandardFile());
    }

    void moreThan32ColumnsAreShownAndWrittenBack() {
        std::string text = StandardFile();
        // Replaces the column count "5" on the first line; the 35 further columns of 30 cells each
        // follow at the end, in the column order of the file.
        text.replace(0, 1, "40");
        for (int c = 5; c < 40; ++c)
            for (int r = 0; r < 30; ++r)
                text += "c" + std::to_string(c) + "r" + std::to_string(r) + "\r\n";
        std::string path = Path("KPwordTypes.txt");
        std::ofstream(path, std::ios::binary) << text;
        FakeDialogs dialogs;
        WordTypeTable table;
        TfrmWordTypes w(table, {path, path}, dialogs);
        QVERIFY(dialogs.messages.empty());
        QCOMPARE(w.stgWordTypes->columnCount(), 40);
        // The last cell of all: widget row 28 is row 29 of the file, and columns count from 0 in
        // both.
        QCOMPARE(w.stgWordTypes->item(28, 39)->text(), QString("c39r29"));
        w.ToolButton2->click();
        QCOMPARE(ReadBytes(path), text);
    }

    // A saved edit reaches the library index, the library manager and the editor's colouring
    // without a restart.
    void aSavedEditTakesEffectAtOnce() {
        TestProgram t;
        const std::string lib = t.bench.settingsFolder + "board.fth";
        // Holds one word defined with "code", which is no word type yet, and one defined with ":",
        // which is. At first just "led" may be found.
        std::ofstream(lib, std::ios::binary) << "code blink\r\n: led ;\r\n";
        TfrmLibList& list = *t.program->frmLibList;
        // Stands in for the file dialog and returns the library file, which btnFileClick then
        // loads.
        list.dlgOpen = [&](const std::string&) { return std::optional<std::string>(lib); };
        list.btnFileClick();
        TSearchResult found;
        QVERIFY(!FindWord(t.bench.library, "blink", found));
        QVERIFY(FindWord(t.bench.library, "led", found));
        const std::string text = t.bench.settingsFolder + "main.fth";
        std::ofstream(text, std::ios::binary) << "code x\r\n";
        TfrmEdit& e = *t.program->frmEdit;
        QVERIFY(e.OpenFile(text));
        e.show();
        QVERIFY(QTest::qWaitForWindowExposed(&e));
        QCoreApplication::processEvents();
        // The weight the editor paints the first character with.
        const auto firstWeight = [&] {
            // Colouring is kept as extra formats on the block's layout and not in the text's own
            // formats, so it is read there. If no range covers the first character, its weight
            // counts as normal.
            for (const QTextLayout::FormatRange& r : e.rtEdit->document()->firstBlock().layout()->formats())
                if (r.start == 0 && r.length > 0) return r.format.fontWeight();
            return int(QFont::Normal);
        };
        // The starting state has to be checked, otherwise the bold weight at the end would prove
        // nothing about the save.
        QCOMPARE(firstWeight(), int(QFont::Normal));

        TfrmWordTypes& w = *t.program->frmWordTypes;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const int row = 17; // row 18, free in the shipped table
        QCOMPARE(w.stgWordTypes->item(row, 1)->text(), QString(""));
        // Keyword, end marker and style are enough for the new type; the type number 18 already
        // stands in the row's first cell.
        w.stgWordTypes->item(row, 1)->setText("code");
        w.stgWordTypes->item(row, 2)->setText("#13");
        w.stgWordTypes->item(row, 3)->setText("BOLD");
        w.ToolButton2->click();

        QVERIFY(FindWord(t.bench.library, "blink", found));
        // The entry carries the type number of the grid row that made the word known: widget row
        // 17 is type 18.
        QCOMPARE(t.bench.library.LibraryIndex[static_cast<std::size_t>(found.Entry)].WordType, 18);
        QVERIFY(FindWord(t.bench.library, "led", found)); // the rest of the library stays
        // Exactly two entries: "blink" was added and "led" was not entered a second time when the
        // library was indexed again.
        QCOMPARE(t.bench.library.IndexCount(), 2);
        std::int32_t type = 0;
        // Asks the library manager and uses capitals, so this also checks that case does not
        // matter there.
        QVERIFY(t.program->frmLibMan->Manager().IsLibraryWord("BLINK", type));
        QCOMPARE(type, 18);
        // Gives the editor the chance to handle pending events before the weight is read again.
        QCoreApplication::processEvents();
        QCOMPARE(firstWeight(), int(QFont::Bold));
    }

    // The window grows from its default size until the shipped table's columns show whole.
    void allFiveColumnsShowWhole() {
        TestProgram t;
        TfrmWordTypes& w = *t.program->frmWordTypes;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.height(), 326);
        QVERIFY(w.width() >= 456);
        // Growing has its limit at the usable width of the screen, window frame included.
        QVERIFY(w.frameGeometry().width() <= w.screen()->availableGeometry().width());
        QHeaderView* header = w.stgWordTypes->horizontalHeader();
        // Start plus size gives the right edge of the last column, in the viewport coordinates
        // that the next check compares it with.
        const int right = header->sectionViewportPosition(4) + header->sectionSize(4);
        QVERIFY2(right <= w.stgWordTypes->viewport()->width(),
                 qPrintable(QString("Colour column ends at %1 of %2")
                                .arg(right)
                                .arg(w.stgWordTypes->viewport()->width())));
        const QFontMetrics metrics = w.stgWordTypes->fontMetrics();
        // The colour column is left out because its cells paint a swatch and a name instead of
        // their text; it has a check of its own below.
        for (int c = 0; c < 4; ++c) // and each is wide enough for its texts
            for (int r = 0; r < w.stgWordTypes->rowCount(); ++r)
                QVERIFY(header->sectionSize(c) >
                        metrics.horizontalAdvance(w.stgWordTypes->item(r, c)->text()));
        for (int r = 0; r < w.stgWordTypes->rowCount(); ++r) {
            // The item's text is a number, so the name that is painted has to be worked out from
            // it. The space needed is that name plus about one line height for the swatch.
            const QString name = QString::fromStdString(
                ColourName(ColourOfCell(w.stgWordTypes->item(r, 4)->text().toStdString())));
            QVERIFY2(header->sectionSize(4) > metrics.height() + metrics.horizontalAdvance(name),
                     qPrintable(name));
        }
    }

    // A colour cell shows a swatch of its colour before the colour's name; the cell keeps the
    // number the file holds.
    void aColourCellShowsASwatchAndTheName() {
        FakeDialogs dialogs;
        WordTypeTable table;
        std::string path = WriteStandardFile();
        TfrmWordTypes w(table, {path, path}, dialogs);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        QCOMPARE(w.stgWordTypes->item(0, 4)->text(), QString("255")); // red, as the file has it
        const QRect cell = w.stgWordTypes->visualItemRect(w.stgWordTypes->item(0, 4));
        // The colour is painted and not stored as text, so the case has to look at the pixels.
        const QImage shown = w.stgWordTypes->viewport()->grab().toImage();
        int red = 0;
        // Walks along the middle line of the cell over a stretch as wide as the cell is high,
        // where the swatch lies. Four red pixels are enough, which leaves room for margins and a
        // frame.
        for (int x = cell.left(); x < cell.left() + cell.height(); ++x)
            if (shown.pixelColor(x, cell.center().y()) == QColor(255, 0, 0)) ++red;
        QVERIFY2(red >= 4, qPrintable(QString("%1 red pixels").arg(red)));
        for (int x = cell.left() + 2 * cell.height(); x < cell.right(); ++x)
            QVERIFY(shown.pixelColor(x, cell.center().y()) != QColor(255, 0, 0)); // the name, not a bar
    }
};

// QTEST_MAIN creates the QApplication before the test object, which the cases need because widgets
// cannot be built without one.
QTEST_MAIN(WordTypesWindowTest)
#include "WordTypesWindow_qtest.moc"
