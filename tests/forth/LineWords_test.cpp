/*
 * Checks how a Forth source line is cut into words, how comments are taken out of that list and
 * how the word that defines something is found. SplitWords gives the raw list, LineWords the list
 * after the table's comment entries have been applied, and DefinerKind the number of the definer
 * that decides, or 0. In a list, last is the index of the final word, so -1 means no words.
 */
#include "forth/LineWords.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

WordTypeTable CommentTable() {
    WordTypeTable t;
    t.SetEntry(1, TwordTypes{1, ":", ";", Styles::Bold, 0});
    t.SetEntry(20, TwordTypes{20, "(", ")", Styles::Italic, 0});
    t.SetEntry(21, TwordTypes{21, "\\", "#13", Styles::Italic, 0});
    t.SetEntry(22, TwordTypes{22, "{", "", Styles::None, 0}); // no end marker: never closes
    return t;
}

// Copies last + 1 words, which makes a list with last at -1 an empty vector.
std::vector<std::string> Words(const LineWordList& lw) {
    return {lw.words.begin(), lw.words.begin() + lw.last + 1};
}

// Slots after last must be empty strings, so that no word of the raw list lingers behind a list
// that comment removal made shorter.
void ExpectEmptyAfterLast(const LineWordList& lw, const std::string& line) {
    for (int i = lw.last + 1; i < LineWordCapacity; ++i)
        EXPECT_EQ(lw.words[static_cast<std::size_t>(i)], "") << line;
}

const ForthValues defaults;

} // namespace

TEST(LineWords, TableOfLines) {
    const WordTypeTable table = CommentTable();
    // A comment loses its begin marker and its contents, but the word that ends it stays: ": ( n
    // -- n ) double" leaves ":", ")" and "double". A "\" comment leaves just the "\". An unclosed
    // comment leaves one empty word, as does a line without words, which is why words can be {""}
    // where split is {}.
    struct Case {
        std::string line;
        std::vector<std::string> split; // SplitWords
        std::vector<std::string> words; // LineWords
        int kind;                       // DefinerKind with the default definer words
    } cases[] = {
        {": sq dup * ;", {":", "sq", "dup", "*", ";"}, {":", "sq", "dup", "*", ";"}, 1},
        {": ( n -- n ) double", {":", "(", "n", "--", "n", ")", "double"}, {":", ")", "double"}, 1},
        {"CONSTANT x", {"CONSTANT", "x"}, {"CONSTANT", "x"}, 0},
        {"constant x", {"constant", "x"}, {"constant", "x"}, 2},
        {"  : x 1 ;", {":", "x", "1", ";"}, {":", "x", "1", ";"}, 1},
        {"( : ) x", {"(", ":", ")", "x"}, {")", "x"}, 0},
        {":", {}, {""}, 0},
        {": ", {":"}, {":"}, 1},
        {" :", {":"}, {":"}, 1},
        {"", {}, {""}, 0},
        {" \t ", {}, {""}, 0},
        {"dup ( unclosed comment", {"dup", "(", "unclosed", "comment"}, {"dup", ""}, 0},
        {"( : x", {"(", ":", "x"}, {""}, 0},
        {"x \\ : y", {"x", "\\", ":", "y"}, {"x", "\\"}, 0},
        {"\\ variable v", {"\\", "variable", "v"}, {"\\"}, 0},
        {"(x) variable v", {"(x)", "variable", "v"}, {"(x)", "variable", "v"}, 3},
        {"a ) b", {"a", ")", "b"}, {"a", ")", "b"}, 0},
        {"{ a b : c", {"{", "a", "b", ":", "c"}, {""}, 0},
        {"a\tb\x01:\r\n", {"a", "b", ":"}, {"a", "b", ":"}, 1},
        {"ab c", {"ab", "c"}, {"ab", "c"}, 0},
        {"\xe9t\xe9 :", {"\xe9t\xe9", ":"}, {"\xe9t\xe9", ":"}, 1}, // 8-bit characters are word characters
        {"variable a variable b", {"variable", "a", "variable", "b"}, {"variable", "a", "variable", "b"}, 3},
    };
    for (const Case& c : cases) {
        LineWordList split = SplitWords(c.line);
        // The size is made an int before 1 is taken off, so an empty list expects -1 and not a
        // huge unsigned number.
        EXPECT_EQ(split.last, static_cast<int>(c.split.size()) - 1) << c.line;
        EXPECT_EQ(Words(split), c.split) << c.line;
        LineWordList words = LineWords(c.line, table);
        EXPECT_EQ(Words(words), c.words) << c.line;
        ExpectEmptyAfterLast(words, c.line);
        EXPECT_EQ(DefinerKind(c.line, table, defaults.DefinerWords), c.kind) << c.line;
    }
}

TEST(LineWords, DefinerWordsCompareExactlyAndTheHighestNumberWins) {
    const WordTypeTable table = CommentTable();
    // A definer's number is its index plus one. ":" stands at indexes 0 and 5, so it gives 6,
    // while "Make" gives 3 and "make" gives 7.
    std::array<std::string, DefinerCount> definers{":", "", "Make", "", "", ":", "make", ""};
    EXPECT_EQ(DefinerKind(": x ;", table, definers), 6);
    EXPECT_EQ(DefinerKind("Make x", table, definers), 3);
    EXPECT_EQ(DefinerKind("MAKE x", table, definers), 0);
    EXPECT_EQ(DefinerKind("x make :", table, definers), 7); // the first word that is a definer decides
    EXPECT_EQ(DefinerKind("", table, definers), 0);         // the empty word is no empty definer
    EXPECT_EQ(DefinerKind(": x ;", WordTypeTable{}, definers), 6);
    EXPECT_EQ(DefinerKind("( : ) x", WordTypeTable{}, definers),
              6); // no comment entries: nothing is a comment
}

TEST(LineWords, SixtyWordsKeepTheFirst51) {
    const WordTypeTable table = CommentTable();
    std::string line;
    // Word number i is "w" and i, except that index 55 holds the ":", which lies past the 51 words
    // kept.
    for (int i = 0; i < 60; ++i)
        line += (i == 55 ? std::string(":") : "w" + std::to_string(i)) + " ";
    LineWordList split = SplitWords(line);
    ASSERT_EQ(split.last, 50);
    for (int i = 0; i <= 50; ++i)
        EXPECT_EQ(split.words[static_cast<std::size_t>(i)], "w" + std::to_string(i));
    LineWordList words = LineWords(line, table);
    EXPECT_EQ(words.last, 50);
    EXPECT_EQ(words.words[50], "w50");
    EXPECT_EQ(DefinerKind(line, table, defaults.DefinerWords), 0); // the ":" was word 56

    // Only the three letters of "w50" are replaced and its blank stays, so the ":" becomes a word
    // of its own at index 50, the last one kept.
    line.replace(line.find("w50 "), 3, ":");
    EXPECT_EQ(DefinerKind(line, table, defaults.DefinerWords), 1);

    // A comment opened at the last kept word runs past it: one empty word ends the list.
    line.replace(line.find(": "), 1, "(");
    words = LineWords(line, table);
    EXPECT_EQ(words.last, 50);
    EXPECT_EQ(words.words[49], "w49");
    EXPECT_EQ(words.words[50], "");

    // A list that claims more words than it holds is read as far as it goes only.
    LineWordList claimed = split;
    claimed.last = 1000;
    EXPECT_EQ(StripComments(claimed, table).last, 50);
}
