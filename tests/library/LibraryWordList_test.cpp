/*
 * Checks the word list behind the library panes, from index entries to sorted lines made of a
 * word, a blank and its type, and the lookups over those lines. BuildWordList fills a
 * LibraryWordList, and Initials, IsLibraryWord and LinesStartingWith then rely on its order, which
 * ignores case. A plain scan written out here serves as the yardstick for IsLibraryWord on random
 * names. Two further helpers are tested on text of their own: LineAtPosition, which turns a pane
 * position into a line, and CommentBlock, which collects the comment lines above a definition.
 */
#include "library/LibraryWordList.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Builds an index without any library text. Line just numbers the entries in the order given.
Library IndexOf(const std::vector<std::pair<std::string, int>>& names) {
    Library library;
    for (const auto& [name, type] : names) {
        TLibIndex entry;
        entry.Name = name;
        entry.WordType = type;
        entry.Line = static_cast<std::int32_t>(library.LibraryIndex.size());
        library.LibraryIndex.push_back(entry);
    }
    return library;
}

// IsLibraryWord as the rule states it: the first line in list order whose word part equals
// the key, scanned from the top.
bool ScanForWord(const LibraryWordList& list, const std::string& word, std::int32_t& type) {
    std::string key = word;
    // The key alone is raised to upper case, and just for ASCII letters. A line whose word holds a
    // lower-case letter therefore cannot match.
    for (char& c : key)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // The cast matters where char is signed: bytes above 127 would be negative there and get
    // trimmed as if they were blanks.
    while (!key.empty() && static_cast<unsigned char>(key.front()) <= 32)
        key.erase(0, 1);
    while (!key.empty() && static_cast<unsigned char>(key.back()) <= 32)
        key.pop_back();
    for (const std::string& line : list.Lines()) {
        // The last two characters are the type. "DUP 03" leaves "DUP ", and trimming the blank
        // gives DUP; a line of two characters or fewer has no word.
        std::string part = line.size() > 2 ? line.substr(0, line.size() - 2) : "";
        while (!part.empty() && part.front() == ' ')
            part.erase(0, 1);
        while (!part.empty() && part.back() == ' ')
            part.pop_back();
        if (part == key) {
            type = TypePart(line);
            return true;
        }
    }
    return false;
}

struct WordListCase {
    const char* what;
    std::vector<std::pair<std::string, int>> index;
    std::vector<std::string> lines;
    std::string initials;
};

} // namespace

TEST(LibraryWordList, BuildsSortedLinesAndInitials) {
    // Sorting whole lines gives the order by word and then by type. The blank after DUP sorts
    // below the 2 of DUP2, and the leading zero puts "SQ 02" before "SQ 12".
    const WordListCase cases[] = {
        {"three words, two initials",
         {{"BRAVO", 1}, {"ALPHA", 1}, {"BETA", 3}},
         {"ALPHA 01", "BETA 03", "BRAVO 01"},
         "AB"},
        {"one word", {{"DUP", 1}}, {"DUP 01"}, "D"},
        {"two words of one initial", {{"SWAP", 1}, {"SQ", 1}}, {"SQ 01", "SWAP 01"}, "S"},
        {"digits and signs by their ASCII codes, before letters",
         {{"DUP", 1}, {"?DUP", 1}, {"2DUP", 1}, {"+!", 1}, {"0<", 1}},
         {"+! 01", "0< 01", "2DUP 01", "?DUP 01", "DUP 01"},
         "+02?D"},
        {"the same word twice with one type is listed once", {{"SQ", 2}, {"SQ", 2}}, {"SQ 02"}, "S"},
        {"with two types it is listed twice, the lower type first",
         {{"SQ", 12}, {"SQ", 2}},
         {"SQ 02", "SQ 12"},
         "S"},
        {"a word sorts before its longer neighbours", {{"DUP2", 1}, {"DUP", 1}}, {"DUP 01", "DUP2 01"}, "D"},
        {"entries without a name are left out", {{"", 1}, {"X", 1}, {"", 3}}, {"X 01"}, "X"},
        {"case is ignored in order and duplicates, the first kept",
         {{"beta", 1}, {"ALPHA", 1}, {"BETA", 1}},
         {"ALPHA 01", "beta 01"},
         "Ab"},
        {"a type of three digits keeps all of them", {{"X", 100}}, {"X 100"}, "X"},
        {"an empty index", {}, {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LibraryWordList list;
        // Building must start from an empty list, or this line would turn up in the results.
        list.Add("STALE 01");
        BuildWordList(IndexOf(c.index), list);
        EXPECT_EQ(list.Lines(), c.lines);
        EXPECT_EQ(Initials(list), c.initials);
    }
}

TEST(LibraryWordList, LineParts) {
    // The split is two characters from the end, whatever stands there: "X 100" becomes "X 1" and
    // "00", so type 0. If those two characters are not a number, as in " 7" or "0x", the type is 0
    // as well.
    const struct {
        const char* line;
        const char* word;
        std::int32_t type;
    } cases[] = {
        {"DUP 03", "DUP", 3}, {"SQ 12", "SQ", 12}, {"X -1", "X", -1}, {"X 100", "X 1", 0},
        {"AB", "", 0},        {"", "", 0},         {"W  7", "W", 0},  {"Q 0x", "Q", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(WordPart(c.line), c.word);
        EXPECT_EQ(TypePart(c.line), c.type);
    }
    EXPECT_EQ(WordListLine("DUP", 3), "DUP 03");
    EXPECT_EQ(WordListLine("X", 12), "X 12");
    EXPECT_EQ(WordListLine("X", -1), "X -1");
}

TEST(LibraryWordList, IsLibraryWordFindsTheFirstLineOfTheWord) {
    LibraryWordList list;
    BuildWordList(IndexOf({{"SQ", 12}, {"DUP", 3}, {"SQ", 2}, {"SQUARE", 1}}), list);
    // SQ is in the list with types 2 and 12, and the lower one answers. A prefix such as "squ" is
    // no match, nor is a whole line such as "DUP 03", since the type is not part of the word.
    const struct {
        const char* word;
        bool found;
        std::int32_t type;
    } cases[] = {
        {"dup", true, 3},    {" DUP\r\n", true, 3}, {"Dup", true, 3}, {"sq", true, 2},
        {"square", true, 1}, {"squ", false, 0},     {"", false, 0},   {"DUP 03", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.word);
        // A value no line has, to show that a failed lookup leaves the caller's variable alone.
        std::int32_t type = -99;
        EXPECT_EQ(list.IsLibraryWord(c.word, type), c.found);
        EXPECT_EQ(type, c.found ? c.type : -99);
    }
}

// The list answers as the rule's scan from the top does, built in one go or line by line, for
// a mix of names that share prefixes, cases and types.
TEST(LibraryWordList, AgreesWithTheScanOfTheRule) {
    // The fixed seed gives the same names on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::string letters = "aAbB1+?_-";
    std::vector<std::string> lines;
    std::vector<std::string> words;
    for (int i = 0; i < 1000; ++i) {
        std::string name;
        // One to four characters from an alphabet of nine, so that names often collide or differ
        // just in case.
        for (int n = 1 + static_cast<int>(random() % 4); n > 0; --n)
            name += letters[random() % letters.size()];
        words.push_back(name);
        // Types run from -2 to 37, which brings in negative, padded and plain two-digit ones.
        lines.push_back(WordListLine(name, static_cast<int>(random() % 40) - 2));
    }
    words.push_back("");
    words.push_back("  ab\t");

    LibraryWordList whole, oneByOne;
    whole.Assign(lines);
    for (const std::string& line : lines)
        oneByOne.Add(line);
    // Also compares spelling: of lines that are equal but for case, both ways of filling the list
    // must keep the same one.
    ASSERT_EQ(whole.Lines(), oneByOne.Lines());
    // Strictly ascending, so no two neighbours may be equal when case is ignored.
    for (std::size_t i = 1; i < whole.Lines().size(); ++i)
        ASSERT_TRUE(LessIgnoringCase(whole.Lines()[i - 1], whole.Lines()[i])) << i;

    for (const std::string& word : words) {
        std::int32_t expected = 0, fromWhole = 0, fromAdded = 0;
        // Order ignores case but the match does not, so the first line in the right place may be
        // the wrong one. With "aB 01" and "AB 02" in the list, looking up "ab" has to pass the
        // first and give 2.
        bool found = ScanForWord(whole, word, expected);
        EXPECT_EQ(whole.IsLibraryWord(word, fromWhole), found) << word;
        EXPECT_EQ(oneByOne.IsLibraryWord(word, fromAdded), found) << word;
        if (found) {
            EXPECT_EQ(fromWhole, expected) << word;
            EXPECT_EQ(fromAdded, expected) << word;
        }
    }
}

TEST(LibraryWordList, AddKeepsOrderAndRefusesEqualLines) {
    LibraryWordList list;
    EXPECT_TRUE(list.Add("SQ 12"));
    EXPECT_TRUE(list.Add("DUP 03"));
    // Equal to "DUP 03" when case is ignored, so it is refused and the spelling already there
    // stays.
    EXPECT_FALSE(list.Add("dup 03"));
    EXPECT_TRUE(list.Add("SQ 02"));
    EXPECT_EQ(list.Lines(), (std::vector<std::string>{"DUP 03", "SQ 02", "SQ 12"}));
    std::int32_t type = 0;
    ASSERT_TRUE(list.IsLibraryWord("sq", type));
    EXPECT_EQ(type, 2); // the line added later sorts first
    list.Clear();
    EXPECT_EQ(list.Count(), 0u);
    EXPECT_FALSE(list.IsLibraryWord("sq", type));
}

TEST(LibraryWordList, LinesStartingWith) {
    LibraryWordList list;
    // Given out of order: ignoring case, bx belongs between BRAVO and CHARLIE, at index 3.
    list.Assign({"ALPHA 01", "BETA 01", "BRAVO 01", "CHARLIE 01", "bx 01"});
    auto [first, last] = list.LinesStartingWith('B');
    EXPECT_EQ(first, 1u);
    EXPECT_EQ(last, 4u); // BETA, BRAVO and bx: the caller keeps the exact ones
    auto none = list.LinesStartingWith('Z');
    // No match is an empty range; where it lies is left open.
    EXPECT_EQ(none.first, none.second);
}

TEST(LineAtPosition, WalksAPaneLineByLine) {
    const std::string one = "ABCDE";
    // The position goes in and comes back changed: it ends on the LF that closes the line, or at
    // the text's length if there is none.
    int p = 3;
    EXPECT_EQ(LineAtPosition(one, p), "ABCDE");
    EXPECT_EQ(p, 5);

    const std::string three = "L1\r\nL2\r\nL3";
    p = 0;
    EXPECT_EQ(LineAtPosition(three, p), "L1");
    EXPECT_EQ(p, 3);
    // Starting from the LF at 3 gives the next line, so passing the same variable again walks down
    // the pane. That LF becomes part of the result, as does the CR at the end.
    EXPECT_EQ(LineAtPosition(three, p), "\nL2\r");
    EXPECT_EQ(p, 7);
    EXPECT_EQ(LineAtPosition(three, p), "\nL3");
    EXPECT_EQ(p, 10);
    // At the end the last line is returned again and the position stays put, so a loop has to stop
    // by comparing it with the length.
    EXPECT_EQ(LineAtPosition(three, p), "\nL3");
    EXPECT_EQ(p, 10);

    const struct {
        const char* text;
        int p;
        const char* line;
        int after;
    } cases[] = {
        {"", 0, "", 0},
        {"", 5, "", 0},
        {"L1\r\nL2\r\n", 1, "L1\r", 3},   // inside the first line
        {"L1\r\nL2\r\n", 2, "L1\r", 3},   // just before its CR
        {"L1\r\nL2\r\n", 4, "\nL2\r", 7}, // the start of the second line
        {"L1\r\nL2\r\n", 8, "\n", 8},     // the end: the empty line after the last break
        {"L1\r\nL2\r\n", 99, "\n", 8},    // beyond the end counts as the end
        {"L1\r\nL2", -4, "L1", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " @" + std::to_string(c.p));
        // A copy, because the call overwrites the position.
        int q = c.p;
        EXPECT_EQ(LineAtPosition(c.text, q), c.line);
        EXPECT_EQ(q, c.after);
    }
}

TEST(CommentBlock, TheRunOfCommentLinesAbove) {
    WordTypeTable table;
    // The first text lists the words that open a comment, separated by blanks, and the second says
    // what ends it: a closing sign, or "#13" for the end of the line.
    table.SetEntry(20, {20, "(", ")", Styles::Italic, Colours::Green});
    table.SetEntry(21, {21, "\\ \\G", "#13", Styles::Italic, Colours::Green});
    table.SetEntry(22, {22, "//", "#13", Styles::Italic, Colours::Green});
    const std::vector<std::string> lines = {
        "// top",       ": a ;",  "",      "// one",  "\\ two",      ": b ;", // 0-5
        "//x",          ": c ;",  "// ",   ": d ;",   "\\ squares",  "( n -- n*n )",
        ": sq dup * ;", "( open", ": e ;", "( a ) 1", ": f ;",       "  \\G indented",
        "\\",           ": g ;",  "\\Gx",  ": h ;",   "( x ) ( y )", ": i ;"};
    struct Case {
        std::int32_t line;
        std::vector<std::string> block;
    } cases[] = {
        {5, {"// one", "\\ two"}},
        {1, {"// top"}}, // reaching line 0
        {0, {}},
        {7, {}}, // "//x" is no comment word
        {9, {"// "}},
        {12, {"\\ squares", "( n -- n*n )"}},
        {14, {}}, // a comment not closed on its line
        {16, {}}, // code after the comment
        {19, {"  \\G indented", "\\"}},
        {21, {}},
        {23, {"( x ) ( y )"}},
        {99, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CommentBlock(lines, c.line, table), c.block) << c.line;
}
