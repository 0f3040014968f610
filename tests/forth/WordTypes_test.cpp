/*
 * Checks the table of Forth word types from lookup to storage. The file holds a grid of text
 * cells, column after column; LoadWordTypes puts them into a WordTypeGrid and fills a
 * WordTypeTable from its rows, and the table's lookups then find entries by their markers.
 * WordTypesText and SaveWordTypes turn the grid back into a file. A load that stops partway keeps
 * what it had read, so the failure tests look at the grid and the table as well as the result.
 * Tests that need real files share the WordTypesOnDisk fixture, which makes a folder for each of
 * them.
 */
#include "forth/WordTypes.h"
#include "platform/WholeFile.h"
#include "support/FakeRichPane.h"
#include "support/FileSizeLimit.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// The defaults for style and colour are also what a load gives for cells it cannot read as a style
// or a number.
TwordTypes Entry(std::int32_t type, std::string begin, std::string end, StyleSet style = Styles::None,
                 ColourValue colour = Colours::WindowText) {
    return TwordTypes{type, std::move(begin), std::move(end), style, colour};
}

// The file's text from its columns, each given from row 0 down.
std::string FileText(const std::vector<std::vector<std::string>>& columns) {
    // The two counts come first, then the cells. The row count is taken from the first column
    // alone, so the other columns must be as long, or the cells after a short one would shift. At
    // least one column is needed, as at(0) throws without it.
    std::string out = std::to_string(columns.size()) + "\r\n" + std::to_string(columns.at(0).size()) + "\r\n";
    for (const auto& column : columns)
        for (const auto& cell : column)
            out += cell + "\r\n";
    return out;
}

// The caller keeps the grid and the table, so a test can look at what a failed load left in them.
WordTypesLoad Load(WordTypeGrid& grid, WordTypeTable& table, const std::string& text) {
    std::istringstream in(text);
    return LoadWordTypes(grid, table, in);
}

// The state a grid has before a load. Comparing with a new one shows which cells a load has
// touched.
WordTypeGrid FreshGrid() {
    WordTypeGrid grid;
    PutHeadingAndNumbers(grid);
    return grid;
}

// Goes through the entries by position, 0 included, and compares each with a default one, so a
// leftover style or colour counts too.
bool IsEmpty(const WordTypeTable& table) {
    for (int n = 0; n < WordTypeCount; ++n)
        if (!(table.Entry(n) == TwordTypes{})) return false;
    return true;
}

} // namespace

TEST(WordTypeLookups, TableOfCases) {
    WordTypeTable t;
    t.SetEntry(1, Entry(1, ":", ";", Styles::Bold, Colours::Blue));
    t.SetEntry(2, Entry(2, "variable ", "#13")); // ends in a blank: never matches a trimmed word
    t.SetEntry(3, Entry(3, "dup", "#13"));
    t.SetEntry(4, Entry(4, "DUP", "#13"));                    // same marker as 3: 3 wins
    t.SetEntry(5, Entry(5, "(", "#13"));                      // keyword with a comment's marker
    t.SetEntry(6, Entry(6, "", ";"));                         // no begin marker: takes part in nothing
    // Blanks and tabs part the names, and case does not matter: "+field" finds this entry through
    // "+FIELD". A part of a name, "field", or two names at once, "field: cfield:", find nothing.
    t.SetEntry(7, Entry(7, "field: cfield:\t+FIELD", "#13")); // several words: each matches
    t.SetEntry(8, Entry(8, " user", "#13"));                  // begins with a blank: never matches
    t.SetEntry(19, Entry(19, "last19", "#13"));
    t.SetEntry(20, Entry(20, "(", ")", Styles::Italic, Colours::Green));
    t.SetEntry(21, Entry(21, "(", "]"));      // same marker as 20: 20 wins
    t.SetEntry(22, Entry(22, "", "x"));       // end marker without a begin marker: never found
    // An end marker may sit anywhere inside a word: "xEndCx" finds 23 through "endc", just as
    // "a)b" finds 20 through ")". Begin markers have to match the whole word.
    t.SetEntry(23, Entry(23, "(*", "endc"));  // markers compare upper-cased
    // A plain substring search finds the empty text in every word, so the lookup has to leave this
    // marker out. The "abc" case below would otherwise find 24.
    t.SetEntry(24, Entry(24, "\\", ""));      // an empty end marker occurs nowhere
    // Neither its begin nor its end marker answers a comment lookup, yet FindWordType reaches it
    // when the range is given as 0 to 32.
    t.SetEntry(31, Entry(31, "beyond", "y")); // past the comment entries

    // One value for each lookup, and three for FindWordType with different ranges, so that a
    // single table of cases can drive them all.
    enum Op { Keyword, CommentBegin, CommentEnd, CommentMarker, WordType0To32, WordType2To1, WordTypeWide };
    struct Case {
        Op op;
        const char* word;
        // The type number of the entry expected, or nullopt where the lookup must find nothing.
        std::optional<int> type;
    } cases[] = {
        {Keyword, ":", 1},
        {Keyword, "  :\t\r", 1},
        {Keyword, ";", std::nullopt},
        {Keyword, "variable", std::nullopt},
        {Keyword, "variable ", std::nullopt},
        {Keyword, "Dup", 3},
        {Keyword, "(", 5},
        {Keyword, "last19", 19},
        {Keyword, "FIELD:", 7},
        {Keyword, "cfield:", 7},
        {Keyword, "+field", 7},
        {Keyword, "field: cfield:", std::nullopt},
        {Keyword, "field", std::nullopt},
        {Keyword, "user", std::nullopt},
        {Keyword, "", std::nullopt},
        {Keyword, "   ", std::nullopt},
        {CommentBegin, "(", 20},
        {CommentBegin, "last19", std::nullopt},
        {CommentBegin, "beyond", std::nullopt},
        {CommentBegin, "(*", 23},
        {CommentEnd, ")", 20},
        {CommentEnd, "n)", 20},
        {CommentEnd, "a)b", 20},
        {CommentEnd, "(", std::nullopt},
        {CommentEnd, "x", std::nullopt},
        {CommentEnd, "ENDC", 23},
        {CommentEnd, "xEndCx", 23},
        {CommentEnd, "y", std::nullopt},
        {CommentEnd, " ) ", 20},
        {CommentMarker, "(", 20},
        {CommentMarker, "foo)", 20},
        {CommentMarker, "]", 21},
        {CommentMarker, "x", std::nullopt},
        {CommentMarker, "\\", 24},
        {CommentMarker, "abc", std::nullopt},
        {WordType0To32, "beyond", 31},
        {WordType0To32, "(", 5},
        {WordType2To1, ":", std::nullopt},
        {WordTypeWide, ":", 1},
    };
    for (const Case& c : cases) {
        std::optional<TwordTypes> found;
        switch (c.op) {
        case Keyword:
            found = t.FindKeyword(c.word);
            break;
        case CommentBegin:
            found = t.FindCommentBegin(c.word);
            break;
        case CommentEnd:
            found = t.FindCommentEnd(c.word);
            break;
        case CommentMarker:
            found = t.FindCommentMarker(c.word);
            break;
        case WordType0To32:
            found = t.FindWordType(c.word, 0, 32);
            break;
        case WordType2To1:
            // A range whose first entry lies after its last is empty, so even ":" in entry 1 is
            // not found.
            found = t.FindWordType(c.word, 2, 1);
            break;
        case WordTypeWide:
            // Bounds outside the table are accepted and only the entries that exist are searched.
            found = t.FindWordType(c.word, -100, 1000);
            break;
        }
        // The ASSERT ends the test when only one side has a value, so *c.type can be read below as
        // soon as found is set.
        ASSERT_EQ(found.has_value(), c.type.has_value()) << "op " << c.op << " word '" << c.word << "'";
        if (found) {
            EXPECT_EQ(found->typeNumber, *c.type) << "op " << c.op << " word '" << c.word << "'";
        }
    }
    // The EntryOf lookups give the position in the table, with NoEntry for no match, where the
    // Find lookups give the entry itself.
    EXPECT_EQ(t.KeywordEntryOf("CField:"), 7);
    EXPECT_EQ(t.KeywordEntryOf(" dup"), WordTypeTable::NoEntry); // taken as cut out, not trimmed
    EXPECT_EQ(t.CommentBeginEntryOf("(*"), 23);
    EXPECT_EQ(t.CommentBeginEntryOf(":"), WordTypeTable::NoEntry);
    // The answer is a whole copy of the entry.
    EXPECT_EQ(t.FindKeyword("dup"), Entry(3, "dup", "#13"));
    EXPECT_EQ(t.FindCommentEnd("x)"), Entry(20, "(", ")", Styles::Italic, Colours::Green));
}

TEST(WordTypeLookups, EntriesMatchByTheirPositionNotTheirTypeNumber) {
    WordTypeTable t;
    // Position and type number disagree on purpose. Entry 25 is among the comments although its
    // type is 3, and entry 2 is a keyword although its type is 99, so each lookup has to return
    // the other's kind of number.
    t.SetEntry(25, Entry(3, "{", "}"));
    t.SetEntry(2, Entry(99, "{", "#13"));
    EXPECT_EQ(t.FindKeyword("{")->typeNumber, 99);
    EXPECT_EQ(t.FindCommentBegin("{")->typeNumber, 3);
    // Clearing must reach whatever the lookups go by, not just the stored entries, or the old
    // markers would still be found.
    t.Clear();
    EXPECT_FALSE(t.FindKeyword("{"));
    EXPECT_FALSE(t.FindCommentEnd("}"));
}

// Names match in any case but otherwise exactly: a blank before or after "BOLD" gives None. Two
// letters work only for the pairs the table knows, so "UI" is underline with italic while "BI" is
// None.
TEST(WordTypes, StyleNames) {
    struct Case {
        const char* name;
        StyleSet style;
    } cases[] = {{"NONE", Styles::None},
                 {"BOLD", Styles::Bold},
                 {"bold", Styles::Bold},
                 {" BOLD", Styles::None},
                 {"BOLD ", Styles::None},
                 {"Italic", Styles::Italic},
                 {"UNDERLINE", Styles::Underline},
                 {"ui", Styles::Underline | Styles::Italic},
                 {"UB", Styles::Underline | Styles::Bold},
                 {"BI", Styles::None},
                 {"", Styles::None}};
    for (const Case& c : cases)
        EXPECT_EQ(StyleFromName(c.name), c.style) << "'" << c.name << "'";
}

// Row 0 is the heading, which leaves 29 of the 30 rows for word types. Cell and SetCell take the
// column first, then the row.
TEST(WordTypes, FreshGridHasTheHeadingAndTheNumbersOneTo29) {
    WordTypeGrid grid = FreshGrid();
    ASSERT_EQ(grid.ColCount(), 5);
    ASSERT_EQ(grid.RowCount(), 30);
    const char* headings[] = {"Type", "Begins", "Ends", "Style", "Colour"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid.Cell(c, 0), headings[c]);
    for (int r = 1; r < 30; ++r)
        EXPECT_EQ(grid.Cell(0, r), std::to_string(r));
    for (int c = 1; c < 5; ++c)
        for (int r = 1; r < 30; ++r)
            EXPECT_EQ(grid.Cell(c, r), "") << c << "," << r;
}

TEST(WordTypes, HelpPaneHasEightStyledLines) {
    FakeRichPane pane;
    WriteWordTypesHelp(pane);
    EXPECT_EQ(
        pane.Text(),
        "For Style use\r\nItalic\r\nBold\r\nNone\r\nUnderline\r\nUB\r\nUI\r\nFor Colour use Picker\r\n");
    // Looks at the first character of the first place where the text occurs, so each name below
    // must not occur earlier in the pane as part of another line.
    auto styleAt = [&](const std::string& text) {
        return pane.At(static_cast<int>(pane.Text().find(text))).style;
    };
    EXPECT_EQ(styleAt("For Style"), Styles::Bold);
    EXPECT_EQ(styleAt("Italic"), Styles::Italic);
    EXPECT_EQ(styleAt("Bold"), Styles::Bold);
    EXPECT_EQ(styleAt("None"), Styles::None);
    EXPECT_EQ(styleAt("Underline"), Styles::Underline);
    EXPECT_EQ(styleAt("UB"), Styles::Underline | Styles::Bold);
    EXPECT_EQ(styleAt("UI"), Styles::Underline | Styles::Italic);
    EXPECT_EQ(styleAt("For Colour"), Styles::Bold);
    // Goes over the whole pane, line ends included, where the style checks above look at one
    // character a line.
    for (int i = 0; i < pane.Length(); ++i)
        EXPECT_EQ(pane.At(i).colour, Colours::WindowText);
}

// A row goes to the table entry of its own position, not of its type number: the row with type 20
// is the second, so it lands in entry 2. The sixth column is kept in the grid and has no part in
// the table.
TEST(WordTypesLoad, FillsGridAndTableFromRowOneOfTheFirstFiveColumns) {
    WordTypeGrid grid = FreshGrid();
    WordTypeTable table;
    std::string text = FileText({{"Type", "1", "20", "7"},
                                 {"Begins", ":", "(", ""},
                                 {"Ends", ";", ")", ""},
                                 {"Style", "bold", " BOLD", "UI"},
                                 {"Colour", "255", "-16777208", "red"},
                                 {"Notes", "kept", "in the", "grid"}});
    // Line ends may also be CR or LF alone.
    text.replace(text.find("\r\n:"), 2, "\n");
    // With the replacement above it, this leaves "Begins" ended by LF alone and ":" ended by CR
    // alone, while the other lines keep CR LF.
    text.replace(text.find("\r\n("), 2, "\r");
    ASSERT_TRUE(Load(grid, table, text));
    ASSERT_EQ(grid.ColCount(), 6);
    ASSERT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.Cell(1, 1), ":");
    EXPECT_EQ(grid.Cell(1, 2), "(");
    EXPECT_EQ(grid.Cell(5, 2), "in the");
    // The heading row makes no entry, so position 0 stays as a default entry.
    EXPECT_EQ(table.Entry(0), TwordTypes{});
    EXPECT_EQ(table.Entry(1), Entry(1, ":", ";", Styles::Bold, 255));
    // The blank before "BOLD" makes the style None, and -16777208 is read as the window text
    // colour.
    EXPECT_EQ(table.Entry(2), Entry(20, "(", ")", Styles::None, Colours::WindowText));
    // A colour that is no number falls back to the window text colour and does not stop the load.
    EXPECT_EQ(table.Entry(3),
              Entry(7, "", "", Styles::Underline | Styles::Italic, Colours::WindowText)); // "red"
    for (int n = 4; n < WordTypeCount; ++n)
        EXPECT_EQ(table.Entry(n), TwordTypes{}) << n;
    EXPECT_EQ(table.FindKeyword(":")->typeNumber, 1);
}

TEST(WordTypesLoad, WithNoFileTheGridKeepsHeadingAndNumbersAndTheTableStaysEmpty) {
    WordTypeGrid grid = FreshGrid();
    WordTypeTable table;
    table.SetEntry(1, Entry(1, ":", ";")); // whatever was there before goes
    // The folder does not exist either, so there is nothing to open. The table is emptied all the
    // same, while the grid is left as it was.
    EXPECT_FALSE(LoadWordTypes(
        grid, table, (fs::temp_directory_path() / "kelpo-no-such-dir" / "KPwordTypes.txt").string()));
    EXPECT_EQ(grid, FreshGrid());
    EXPECT_TRUE(IsEmpty(table));
    EXPECT_FALSE(table.FindKeyword(":"));
}

// The type column comes first in the file, so the load stops before it has read a marker, a style
// or a colour. The "x" cells therefore never arrive in the grid.
TEST(WordTypesLoad, AnEmptyTypeCellStopsTheLoadWithWhatWasReadKept) {
    std::vector<std::string> types = {"Type", "1", "2", ""};
    for (int r = 4; r < 30; ++r)
        types.push_back(std::to_string(r));
    std::vector<std::string> other(30, "x");
    WordTypeGrid grid = FreshGrid();
    WordTypeTable table;
    EXPECT_FALSE(Load(grid, table, FileText({types, other, other, other, other})));
    // Rows 4 to 29 still show their numbers only because the fresh grid had them; the load never
    // got that far.
    WordTypeGrid expected = FreshGrid();
    expected.SetCell(0, 3, ""); // the cell shows its text before it stops the load
    EXPECT_EQ(grid, expected);
    // Only the type number was set. The colour is 0 here and not the window text colour, since no
    // colour cell was read.
    EXPECT_EQ(table.Entry(1), Entry(1, "", "", Styles::None, 0));
    EXPECT_EQ(table.Entry(2), Entry(2, "", "", Styles::None, 0));
    for (int n = 3; n < WordTypeCount; ++n)
        EXPECT_EQ(table.Entry(n), TwordTypes{}) << n;
}

// Each count is checked and applied before the next is read. With 256 and 251 the grid already has
// its 256 columns when the row count is refused, as 256 * 251 = 64256 cells are too many, so the
// 30 old rows stay. A refused column count changes nothing.
TEST(WordTypesLoad, BrokenCountsAndShortFilesAreRefused) {
    struct Case {
        std::string text;
        int columns; // grid counts afterwards
        int rows;
    } cases[] = {
        {"", 5, 30},
        {"five\r\n30\r\n", 5, 30},
        {"-5\r\n30\r\n", 5, 30},
        {"0\r\n30\r\n", 5, 30},
        {"257\r\n30\r\n", 5, 30},    // more columns than MaxGridColumns
        {"256\r\n251\r\n", 256, 30}, // more cells than MaxGridCells
        {"5\r\n1000000\r\n", 5, 30}, // a million rows is a damaged file, not a grid
        {"5\r\n-1\r\n", 5, 30},
        {"2\r\nrows\r\n", 2, 30},                    // the column count is taken before the row count fails
        {"5\r\n2\r\nType\r\n1\r\nBegins\r\n", 5, 2}, // ends before its last cell
    };
    for (const Case& c : cases) {
        // Made anew for each case, since a refused load may already have changed the column count.
        WordTypeGrid grid = FreshGrid();
        WordTypeTable table;
        EXPECT_FALSE(Load(grid, table, c.text)) << c.text;
        EXPECT_EQ(grid.ColCount(), c.columns) << c.text;
        EXPECT_EQ(grid.RowCount(), c.rows) << c.text;
    }
    WordTypeGrid grid = FreshGrid();
    WordTypeTable table;
    // The file ends after the heading of the second column, so that cell is filled and the one
    // below it is not. The type number of row 1 had been read by then and stays in the table.
    EXPECT_FALSE(Load(grid, table, "5\r\n2\r\nType\r\n1\r\nBegins\r\n"));
    EXPECT_EQ(grid.Cell(1, 0), "Begins");
    EXPECT_EQ(grid.Cell(1, 1), "");
    EXPECT_EQ(table.Entry(1).typeNumber, 1);
}

TEST(WordTypesLoad, AFailureNamesTheLineAndWhatFailed) {
    std::vector<std::string> types = {"Type", "1", "x2"};
    std::vector<std::string> other(3, "x");
    struct Case {
        std::string text;
        int line;
        const char* reason; // a part of it
    } cases[] = {
        {"", 0, "empty"},
        {"five\r\n", 1, "\"five\""},
        {"5\r\n", 1, "row count"},
        {"5\r\n0\r\n", 2, "\"0\""},
        {FileText({types, other, other, other, other}), 5, "Type of row 2, \"x2\""},
        {"1\r\n3\r\nType\r\n1\r\n", 5, "column 0, row 2"},
    };
    for (const Case& c : cases) {
        WordTypeGrid grid = FreshGrid();
        WordTypeTable table;
        WordTypesLoad load = Load(grid, table, c.text);
        EXPECT_FALSE(load.ok) << c.text;
        // The text was there to be read, so this is a failed load and not a missing file.
        EXPECT_FALSE(load.missing);
        EXPECT_EQ(load.line, c.line) << c.text;
        EXPECT_NE(load.reason.find(c.reason), std::string::npos) << load.reason;
        // The message parts its two lines with a CR alone and adds the line number to the path
        // only when it is not 0.
        EXPECT_EQ(load.Message("/x/KPwordTypes.txt"),
                  "The word types could not be loaded.\r/x/KPwordTypes.txt" +
                      (c.line ? ":" + std::to_string(c.line) : std::string()) + ": " + load.reason);
    }
}

TEST(WordTypesLoad, AByteOrderMarkIsSkippedAndWrittenBack) {
    WordTypeGrid written = FreshGrid();
    written.SetCell(1, 1, ":");
    const std::string text = WordTypesText(written, true);
    // Searching backwards from position 0 can match only at the very start. The literal is split
    // after the mark because the "5" is a hex digit and would otherwise become part of the last
    // escape.
    EXPECT_EQ(text.rfind("\xEF\xBB\xBF"
                         "5\r\n30\r\nType\r\n",
                         0),
              0u);
    WordTypeGrid grid;
    WordTypeTable table;
    WordTypesLoad load = Load(grid, table, text);
    ASSERT_TRUE(load.ok) << load.reason;
    EXPECT_TRUE(load.byteOrderMark);
    // An equal grid shows that the mark was not taken as part of the column count, which would
    // have failed to read as a number.
    EXPECT_EQ(grid, written);
    EXPECT_TRUE(table.FindKeyword(":"));
    // Without the second argument WordTypesText writes no mark, and the load result says so. A
    // caller can thus pass byteOrderMark back when it writes.
    EXPECT_FALSE(Load(grid, table, WordTypesText(written)).byteOrderMark);
}

TEST(WordTypesLoad, ColumnsBeyondTheFifthAreKept) {
    WordTypeGrid wide(40, 30);
    PutHeadingAndNumbers(wide);
    // Every added cell has a text of its own, so a cell that moved to another column or row would
    // show in the comparison.
    for (int c = 5; c < 40; ++c)
        for (int r = 0; r < 30; ++r)
            wide.SetCell(c, r, "c" + std::to_string(c) + "r" + std::to_string(r));
    wide.SetCell(1, 1, ":");
    WordTypeGrid grid;
    WordTypeTable table;
    ASSERT_TRUE(Load(grid, table, WordTypesText(wide)));
    EXPECT_EQ(grid, wide);
    EXPECT_EQ(table.Entry(1).beginMarker, ":");
}

// The table ends with entry 32, but the grid must keep the later rows, or the next save would lose
// them.
TEST(WordTypesLoad, RowsBeyond32GoIntoTheGridOnly) {
    const int rows = 40;
    std::vector<std::vector<std::string>> columns(5);
    for (int r = 0; r < rows; ++r) {
        columns[0].push_back(r == 0 ? "Type" : std::to_string(r));
        columns[1].push_back("w" + std::to_string(r));
        columns[2].push_back(")");
        columns[3].push_back("BOLD");
        columns[4].push_back("1");
    }
    WordTypeGrid grid;
    WordTypeTable table;
    ASSERT_TRUE(Load(grid, table, FileText(columns)));
    EXPECT_EQ(grid.RowCount(), rows);
    EXPECT_EQ(grid.Cell(1, 39), "w39");
    EXPECT_EQ(table.Entry(32), Entry(32, "w32", ")", Styles::Bold, 1));
    // The upper bound belongs to the range: 0 to 32 still finds entry 32.
    EXPECT_EQ(table.FindWordType("w32", 0, 32)->typeNumber, 32);
    // Row 33 has no entry in the table, so even a range up to 1000 cannot find its marker.
    EXPECT_FALSE(table.FindWordType("w33", 0, 1000));
}

// Keeps the folders of test processes that run at the same time apart. Windows gets 0, so there
// the test name and the seed have to do that alone.
long Pid() {
#ifdef _WIN32
    return 0;
#else
    return static_cast<long>(::getpid());
#endif
}

// Gives each test an empty folder of its own under the system's temporary folder and removes it
// with all its contents afterwards.
class WordTypesOnDisk : public ::testing::Test {
protected:
    void SetUp() override {
        // The running test's name goes into the folder's name, so two tests of this fixture never
        // share files.
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("kelpo-wt-") + info->name() + "-" +
                                           std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + std::to_string(Pid()));
        // A run that was broken off may have left a folder of the same name, and its files would
        // upset the counts made by FilesInDir.
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps CR LF as it is on every platform, so that texts compare byte for byte. A
    // file that cannot be opened reads as empty text.
    static std::string Read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Counts folders as well as files, but nothing inside those folders. A temporary file left
    // beside the saved one would raise the number.
    std::size_t FilesInDir() const {
        return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), fs::directory_iterator()));
    }
    fs::path dir;
};

TEST_F(WordTypesOnDisk, ASavedFileLoadsBackIntoTheSameGridAndTable) {
    WordTypeGrid grid(6, 35);
    PutHeadingAndNumbers(grid);
    grid.SetCell(1, 1, ":");
    grid.SetCell(2, 1, ";");
    grid.SetCell(3, 1, "UB");
    grid.SetCell(4, 1, "-16777208");
    grid.SetCell(1, 20, "(");
    grid.SetCell(2, 20, ")");
    grid.SetCell(4, 20, "8421376");
    grid.SetCell(5, 34, "\xe9t\xe9"); // 8-bit text, a sixth column, a row past the table
    // A load stops at an empty type cell, so the rows after 29 need their numbers as well.
    for (int r = 30; r < 35; ++r)
        grid.SetCell(0, r, std::to_string(r));
    WordTypeTable table;
    std::string path = (dir / "KPwordTypes.txt").string();
    // The first load goes through memory and fills the table from this grid, which gives the load
    // from disk something to be compared with.
    std::istringstream built(WordTypesText(grid));
    ASSERT_TRUE(LoadWordTypes(grid, table, built));

    SaveWordTypes(grid, path);
    std::string text = Read(path);
    const std::string start = "6\r\n35\r\nType\r\n1\r\n2\r\n";
    EXPECT_EQ(text.substr(0, start.size()), start);
    // One line for each of the two counts and one for each cell: 2 + 6 * 35 = 212.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 6 * 35);
    // Starting with a single cell shows that the size comes from the file.
    WordTypeGrid back(1, 1);
    WordTypeTable backTable;
    ASSERT_TRUE(LoadWordTypes(back, backTable, path));
    EXPECT_EQ(back, grid);
    for (int n = 0; n < WordTypeCount; ++n)
        EXPECT_EQ(backTable.Entry(n), table.Entry(n)) << n;
    EXPECT_EQ(FilesInDir(), 1u); // no temporary left
}

TEST_F(WordTypesOnDisk, ALineBreakInACellCannotShiftTheCellsAfterIt) {
    WordTypeGrid grid = FreshGrid();
    // The CR and the LF each turn into a blank on saving, hence the two blanks expected below.
    // Kept as they are, they would make two lines of one cell, and "next" would be read one row
    // too low.
    grid.SetCell(1, 1, "a\r\nb");
    grid.SetCell(1, 2, "next");
    std::string path = (dir / "KPwordTypes.txt").string();
    SaveWordTypes(grid, path);
    WordTypeGrid back;
    WordTypeTable table;
    ASSERT_TRUE(LoadWordTypes(back, table, path));
    EXPECT_EQ(back.Cell(1, 1), "a  b");
    EXPECT_EQ(back.Cell(1, 2), "next");
    // The last column's heading is read long after the changed cell, so it shows that the cells
    // between them are still in step.
    EXPECT_EQ(back.Cell(4, 0), "Colour");
}

TEST_F(WordTypesOnDisk, AFailedSaveThrowsAndLeavesTheOldFileWhole) {
    std::string path = (dir / "KPwordTypes.txt").string();
    WordTypeGrid old = FreshGrid();
    SaveWordTypes(old, path);
    const std::string before = Read(path);

    // Without the folder the file cannot even be created.
    EXPECT_THROW(SaveWordTypes(old, (dir / "missing" / "KPwordTypes.txt").string()), WordTypesWriteError);
    // The folder has something inside it, so it cannot simply be replaced by a file. The count
    // below shows that nothing was left beside it.
    fs::create_directories(dir / "occupied" / "KPwordTypes.txt" / "inside"); // a folder in the file's place
    EXPECT_THROW(SaveWordTypes(old, (dir / "occupied" / "KPwordTypes.txt").string()), WordTypesWriteError);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "occupied"), fs::directory_iterator()), 1);
#ifndef _WIN32
    WordTypeGrid big = FreshGrid();
    // The text is far longer than the 4096 bytes allowed in the block below, so the save fails
    // while it is writing, with part of the data already out.
    big.SetCell(1, 1, std::string(100000, 'n'));
    {
        // The inner block ends the limit before the next save, which has to fail because of the
        // file's permissions and not its size.
        FileSizeLimit limit(4096);
        EXPECT_THROW(SaveWordTypes(big, path), WordTypesWriteError);
    }
    // Replacing a file by a rename needs rights on the folder only, so the save has to respect the
    // file's own protection itself.
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read); // protected by the user
    try {
        SaveWordTypes(big, path);
        // Reached only when the save did not throw.
        ADD_FAILURE() << "a read-only file was replaced";
    } catch (const WordTypesWriteError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::group_read);
#endif
    // The comparison comes after all the failed saves, so none of them may have changed a byte of
    // the first one.
    EXPECT_EQ(Read(path), before);
    EXPECT_EQ(FilesInDir(), 2u); // the file and the "occupied" folder; no temporary left
}

#ifndef _WIN32
TEST_F(WordTypesOnDisk, OnlyARegularFileOfSaneSizeIsRead) {
    // Opening a pipe for reading normally waits for a writer, and none comes here. A load that
    // opened it like a plain file would hang.
    ASSERT_EQ(::mkfifo((dir / "fifo.txt").c_str(), 0600), 0);
    // The link leads to a device that never ends, so reading until the end of the file would not
    // stop.
    fs::create_symlink("/dev/zero", dir / "zero.txt");
    std::ofstream(dir / "huge.txt") << "5\r\n30\r\n";
    // One byte over the limit. The file is made longer without writing its contents, which keeps
    // the test quick.
    fs::resize_file(dir / "huge.txt", MaxWholeFileSize + 1);
    for (const char* name : {"fifo.txt", "zero.txt", "huge.txt"}) {
        std::string path = (dir / name).string();
        WordTypeGrid grid;
        WordTypeTable table;
        WordTypesLoad load = LoadWordTypes(grid, table, path);
        EXPECT_FALSE(load.ok);
        EXPECT_FALSE(load.missing); // it is there: not the missing-file message
        const std::string message = load.Message(path);
        EXPECT_NE(message.find(path), std::string::npos) << message;
        EXPECT_EQ(message.find(path), message.rfind(path)) << message; // named once
    }
    WordTypeGrid grid;
    WordTypeTable table;
    // Only a path with nothing there sets missing.
    EXPECT_TRUE(LoadWordTypes(grid, table, (dir / "none.txt").string()).missing);
}
#endif

// Each step adds one more file and asks again. Only the load path changes; the save path is the
// settings copy throughout, so the shipped file is never the one written to.
TEST_F(WordTypesOnDisk, TheSettingsCopyWinsOverTheShippedOne) {
    fs::path program = dir / "bin";
    fs::path settings = dir / "settings";
    fs::create_directories(program);
    fs::create_directories(settings);
    std::string copy = (settings / "KPwordTypes.txt").string();

    WordTypesFiles none = FindWordTypesFiles(copy, program.string() + "/");
    EXPECT_EQ(none.load, copy); // neither exists: the load fails and says so
    EXPECT_EQ(none.save, copy);

    fs::create_directories(dir / "share" / "kelpoterm");
    // These two counts are no complete word types file, but the search goes by whether a file is
    // there and does not read it.
    std::ofstream(dir / "share" / "kelpoterm" / "KPwordTypes.txt") << "5\r\n1\r\n";
    WordTypesFiles shipped = FindWordTypesFiles(copy, program.string() + "/");
    // Paths compare by their text, so the expected one is put into its normal form, without "." or
    // ".." parts.
    EXPECT_EQ(fs::path(shipped.load), (dir / "share" / "kelpoterm" / "KPwordTypes.txt").lexically_normal());
    EXPECT_EQ(shipped.save, copy);

    std::ofstream(copy) << "5\r\n1\r\n";
    EXPECT_EQ(FindWordTypesFiles(copy, program.string() + "/").load, copy);
}

// A user's own file from a program that shipped fewer word types: the shipped rows it lacks are
// used, the user's rows win, and the file stays as it is until the user saves.
TEST_F(WordTypesOnDisk, AnOlderOwnFileTakesTheShippedRowsItLacks) {
    // This is the real data file, so the rows expected below have to be changed together with it.
    const std::string shippedPath = std::string(KELPO_SOURCE_DIR) + "/data/KPwordTypes.txt";
    WordTypeGrid shipped;
    WordTypeTable table;
    ASSERT_TRUE(LoadWordTypes(shipped, table, shippedPath));
    struct Row {
        int row;
        const char* begins;
        const char* ends;
    };
    // In the first case the user's words are all among the shipped row's, so "variable" becomes
    // "variable fvariable". In the second, "my-definer" keeps row 15 and the shipped row 15 moves
    // to the free row 18. Row 16 keeps "alias", so only "synonym" is still lacking, and it goes to
    // row 19.
    struct Case {
        const char* what;
        std::vector<Row> own;      // the user's file: the shipped one with these rows
        std::vector<Row> expected; // Begins and Ends of these rows then
        // The rows that were filled or changed from the shipped file, in rising order. It is empty
        // when the user's file lacks nothing.
        std::vector<int> defaulted;
    } cases[] = {
        {"a file from before the newer words",
         {{2, "variable", "#13"},
          {7, "2constant", "#13"},
          {15, "", ""},
          {16, "synonym", "#13"},
          {17, "", ""},
          {21, "\\", "#13"}},
         {{2, "variable fvariable", "#13"},
          {7, "2constant end-struct", "#13"},
          {15, "+field field: cfield: ffield: 2field: field", "#13"},
          {16, "synonym alias", "#13"},
          {17, "user", "#13"},
          {21, "\\ \\G \\c", "#13"}},
         {2, 7, 15, 16, 17, 21}},
        {"the user's rows win",
         {{15, "my-definer", "#13"}, {16, "alias", ""}},
         {{15, "my-definer", "#13"},
          {16, "alias", ""},
          {18, "+field field: cfield: ffield: 2field: field", "#13"},
          {19, "synonym", "#13"}},
         {18, 19}},
        {"a file that has them all", {}, {{15, "+field field: cfield: ffield: 2field: field", "#13"}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a full copy, so just the rows it names differ from the shipped
        // file.
        WordTypeGrid own = shipped;
        for (const Row& r : c.own) {
            own.SetCell(1, r.row, r.begins);
            own.SetCell(2, r.row, r.ends);
        }
        const std::string ownPath = (dir / "KPwordTypes.txt").string();
        // The stream is a temporary and closes at the end of this statement, so the file is
        // complete when it is read back on the next line.
        std::ofstream(ownPath, std::ios::binary) << WordTypesText(own);
        const std::string before = Read(ownPath);

        WordTypeGrid grid;
        std::vector<int> defaulted;
        // The user's path stands for both loading and saving, and the shipped file is third.
        ASSERT_TRUE(LoadWordTypesWithDefaults(grid, table, {ownPath, ownPath, shippedPath}, &defaulted));
        EXPECT_EQ(defaulted, c.defaulted);
        for (const Row& r : c.expected) {
            EXPECT_EQ(grid.Cell(1, r.row), r.begins) << r.row;
            EXPECT_EQ(grid.Cell(2, r.row), r.ends) << r.row;
            EXPECT_EQ(grid.Cell(0, r.row), std::to_string(r.row)) << r.row;
            EXPECT_EQ(table.Entry(r.row).beginMarker, r.begins) << r.row;
        }
        // Found in each case, whether its row stayed at 15 or moved to 18.
        auto field = table.FindKeyword("field:");
        ASSERT_TRUE(field);
        EXPECT_EQ(field->endMarker, "#13");
        EXPECT_EQ(Read(ownPath), before); // nothing written
    }

    // A file of fewer rows grows to the shipped row it takes; one that does not load whole
    // takes nothing.
    WordTypeGrid shortGrid(5, 10);
    for (int r = 0; r < 10; ++r)
        for (int c = 0; c < 5; ++c)
            shortGrid.SetCell(c, r, shipped.Cell(c, r));
    // The grid has rows 0 to 9, so the first row taken is 10. The last is 23, which makes 24 rows.
    // Row 18 must have its number even without a word, as an empty type cell would stop a later
    // load.
    std::vector<int> rows = AddShippedDefaults(shortGrid, shipped);
    EXPECT_EQ(shortGrid.RowCount(), 24);
    EXPECT_EQ(shortGrid.Cell(0, 18), "18");
    EXPECT_EQ(shortGrid.Cell(1, 23), ".(");
    EXPECT_EQ(rows.front(), 10);
    const std::string broken = (dir / "broken.txt").string();
    // The type "x" in row 2 is no number, so this load fails partway.
    std::ofstream(broken, std::ios::binary) << "5\r\n30\r\nType\r\n1\r\nx\r\n";
    WordTypeGrid partial;
    std::vector<int> none;
    EXPECT_FALSE(LoadWordTypesWithDefaults(partial, table, {broken, broken, shippedPath}, &none));
    EXPECT_TRUE(none.empty());
    // The last case above left "field:" in this table, so the failed load must have emptied it and
    // then added no shipped rows.
    EXPECT_FALSE(table.FindKeyword("field:"));
}

TEST(WordTypesShipped, TheShippedFileKnowsForth) {
    WordTypeGrid grid = FreshGrid();
    WordTypeTable table;
    ASSERT_TRUE(LoadWordTypes(grid, table, std::string(KELPO_SOURCE_DIR) + "/data/KPwordTypes.txt"));
    EXPECT_EQ(grid.ColCount(), 5);
    // Row and type number agree throughout the shipped file, so an entry's position and its
    // typeNumber can stand for each other there.
    for (int r = 1; r < grid.RowCount(); ++r)
        EXPECT_EQ(grid.Cell(0, r), std::to_string(r));
    struct Case {
        const char* word;
        const char* ends;
    } keywords[] = {{":", ";"},           {"VARIABLE", "#13"},
                    {"constant", "#13"},  {"create", "#13"},
                    {"value", "#13"},     {"defer", "#13"},
                    {"integer", "#13"},   {"vspace$", "#13"},
                    {"2variable", "#13"}, {"+field", "#13"},
                    {"field:", "#13"},    {"cfield:", "#13"},
                    {"ffield:", "#13"},   {"2field:", "#13"},
                    {"synonym", "#13"},   {"alias", "#13"},
                    {"2value", "#13"},    {"fvariable", "#13"},
                    {"fconstant", "#13"}, {"fvalue", "#13"},
                    {"user", "#13"},      {"begin-structure", "end-structure"},
                    {"field", "#13"},     {"end-struct", "#13"},
                    {"immediate", ""}}; // a word shown in its style that defines nothing
    for (const Case& k : keywords) {
        auto e = table.FindKeyword(k.word);
        ASSERT_TRUE(e) << k.word;
        EXPECT_EQ(e->endMarker, k.ends) << k.word;
        // A keyword without a style would look like plain text wherever colours do not show.
        EXPECT_NE(e->style, Styles::None) << k.word;
    }
    // ";" ends a definition but begins none, and the keyword lookup goes by begin markers.
    for (const char* notKeyword : {"if", "then", "dup", ";", ":noname"})
        EXPECT_FALSE(table.FindKeyword(notKeyword)) << notKeyword;
    Case comments[] = {{"(", ")"}, {"\\", "#13"}, {"\\G", "#13"}, {"\\c", "#13"}, {"//", "#13"}, {".(", ")"}};
    for (const Case& k : comments) {
        auto e = table.FindCommentBegin(k.word);
        ASSERT_TRUE(e) << k.word;
        EXPECT_EQ(e->endMarker, k.ends) << k.word;
        // The lookup already goes by position; this checks that the number written in the file is
        // a comment's too.
        EXPECT_GE(e->typeNumber, FirstCommentEntry);
        EXPECT_FALSE(Colours::IsSystem(e->colour)) << k.word;
    }
    // ".(" ends with ")" as well. The lower entry wins, and that has to be the plain "(".
    EXPECT_EQ(table.FindCommentEnd("n)")->beginMarker, "(");
}
