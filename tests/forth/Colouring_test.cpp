#include "forth/Colouring.h"

#include <gtest/gtest.h>
#include <set>
#include <sstream>

namespace {

constexpr ColourValue KeywordColour = Colours::Blue;
constexpr ColourValue BlockColour = Colours::Green;
constexpr ColourValue LineColour = Colours::Red;
constexpr ColourValue BraceColour = Colours::Purple;
constexpr ColourValue NestColour = Colours::Rgb(1, 2, 3);

WordTypeTable ForthTable() {
    WordTypeTable t;
    t.SetEntry(1, {1, ":", ";", Styles::Bold, KeywordColour});
    t.SetEntry(20, {20, "(", ")", Styles::Italic, BlockColour});
    t.SetEntry(21, {21, "\\", "#13", Styles::Italic, LineColour});
    t.SetEntry(22, {22, "{", "}", Styles::Underline, BraceColour});
    t.SetEntry(23, {23, "((", ")", Styles::Bold, NestColour}); // shares its end marker with 20
    return t;
}

// One letter per look, so that a whole line's result reads as a short string.
char LookLetter(StyleSet style, ColourValue colour) {
    if (style == Styles::Bold && colour == KeywordColour) return 'K';
    if (style == Styles::Italic && colour == BlockColour) return 'C';
    if (style == Styles::Italic && colour == LineColour) return 'E';
    if (style == Styles::Underline && colour == BraceColour) return 'B';
    if (style == Styles::Bold && colour == NestColour) return 'P';
    if (style == Styles::None && colour == Colours::Teal) return 'S';
    if (style == Styles::Bold && colour == Colours::WindowText) return 'L';
    if (style == Styles::None && colour == Colours::WindowText) return 'N';
    return '?';
}

// The look of every word of the text (words as runs of printable characters), '-' for a word
// no run reached; the runs are applied in their order, as the pane applies them.
std::string Looks(const std::string& text, const std::vector<ColourRun>& runs) {
    std::vector<char> look(text.size(), '-');
    for (const auto& run : runs)
        for (int i = run.start; i < run.end; ++i)
            look[static_cast<std::size_t>(i)] = LookLetter(run.style, run.colour);
    std::string out;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool printable = static_cast<unsigned char>(text[i]) > 32;
        if (printable && !inWord) out += look[i];
        inWord = printable;
    }
    return out;
}

std::string ColourText(const std::string& text, const WordTypeTable& table,
                       const std::set<std::string>& libraryWords = {}) {
    ColouringState state;
    ColouringRules rules{table, [&](const std::string& w) {
                             std::string key;
                             for (char c : w)
                                 if (static_cast<unsigned char>(c) > 32)
                                     key += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                             return libraryWords.count(key) > 0;
                         }};
    return Looks(text, ColourAll(text, state, rules));
}

} // namespace

TEST(ColourAll, TableOfCases) {
    const WordTypeTable forth = ForthTable();
    const WordTypeTable empty;
    struct Case {
        const char* name;
        std::string text;
        std::string looks;
        const WordTypeTable* table = nullptr;
        std::set<std::string> library = {};
    };
    const std::vector<Case> cases = {
        {"keyword and plain words", ": sq dup * ;\r\n", "KNNNN", &forth},
        {"words inside a comment, the end word too", "( dup : x ) dup\r\n", "CCCCCN", &forth},
        {"second begin marker does not restart", "( a ( b ) c\r\n", "CCCCCN", &forth},
        {"another entry's end marker does not end", "{ a ) b } c\r\n", "BBBBBN", &forth},
        {"shared end marker ends only the lower entry", "(( a ) b\r\nc\r\n", "PPPPN", &forth},
        {"#13 comment ends with its line", "\\ a b\r\nc d\r\n", "EEENN", &forth},
        {"two strings on a line", ".\" hi\" dup .\" yo\" x\r\n", "SSNSSN", &forth},
        {"a word with two quotes opens a string", "\"a\" b c\" d\r\n", "SSSN", &forth},
        {"begin marker as a line's last word", "a (\r\nb c\r\n", "NNNN", &forth},
        {"quote as a line's last word", "a .\"\r\nb c\r\n", "NNNN", &forth},
        {"keyword wins over library word", ": dup x\r\n", "KLN", &forth, {":", "DUP"}},
        {"empty table: only strings", ": ( a ) .\" s\" x\r\n", "NNNNSSN", &empty},
        {"last word without a line end keeps its look", ": x", "K-", &forth},
        {"a line's end closes a string", ".\" a\r\nb\r\n", "SSN", &forth},
        {"a quote inside a comment opens no string", "( \" a ) b \" c\r\n", "CCCCNSS", &forth},
        {"a quoted word inside a line comment", "\\ as \"AS IS\", x\r\n: a\r\n", "EEEEEKN", &forth},
        {"the word ending a comment opens no string", "( a \") b\r\n", "CCCN", &forth},
        {"a string still opens after the comment", "\\ \"x\r\n.\" a\" b\r\n", "EESSN", &forth},
        // Real sources line words up with tabs.
        {"a tab ends a word as a space does", ":\tsq\tdup\t( n )\tx\r\n\\\ta b\r\nc\r\n", "KNNCCCNEEEN",
         &forth},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourText(c.text, *c.table, c.library), c.looks) << c.name;
}

TEST(ColourAll, EmptyTextGivesNoRuns) {
    const WordTypeTable forth = ForthTable();
    ColouringState state;
    EXPECT_TRUE(ColourAll("", state, {forth, {}}).empty());
}

TEST(ColourAll, StateCarriesIntoThePassAndAcrossLines) {
    const WordTypeTable forth = ForthTable();
    ColouringState state;
    state.InComment = true; // a comment left open while typing
    state.CurrentStyle = Styles::Italic;
    state.CurrentColour = BlockColour;
    state.CommentType = 20;
    const std::string text = "a b\r\nc\r\n";
    EXPECT_EQ(Looks(text, ColourAll(text, state, {forth, {}})), "CCN");
    EXPECT_FALSE(state.InComment);
    EXPECT_EQ(state.CommentType, 20); // kept after the comment has ended
}

TEST(ColourWord, WhileTyping) {
    const WordTypeTable forth = ForthTable();
    const ColouringRules rules{forth, {}};
    ColouringState state;

    // The space has not been inserted yet when its key goes down: the word before the caret.
    EXPECT_EQ(ColourWord("x :", 3, state, rules), (ColourRun{2, 3, Styles::Bold, KeywordColour}));
    // A second space colours the keyword together with the first space.
    EXPECT_EQ(ColourWord("x : ", 4, state, rules), (ColourRun{2, 4, Styles::Bold, KeywordColour}));
    // At the very start of the text nothing is coloured.
    const ColourRun none = ColourWord("abc", 0, state, rules);
    EXPECT_EQ(none.start, none.end);

    // A comment opened while typing colours each word typed after it, keywords included.
    ColouringState typing;
    ColourWord("(", 1, typing, rules);
    EXPECT_TRUE(typing.InComment);
    EXPECT_EQ(ColourWord("( :", 3, typing, rules), (ColourRun{2, 3, Styles::Italic, BlockColour}));
    EXPECT_EQ(ColourWord("( : )", 5, typing, rules), (ColourRun{4, 5, Styles::Italic, BlockColour}));
    EXPECT_FALSE(typing.InComment);
    EXPECT_EQ(ColourWord("( : ) :", 7, typing, rules), (ColourRun{6, 7, Styles::Bold, KeywordColour}));
}

TEST(ColourAll, RunsAreOrderedAndDisjointOverALargeText) {
    // Eleven blanks and a line end a line: twelve words coloured on each.
    const WordTypeTable forth = ForthTable();
    std::ostringstream text;
    for (int i = 0; i < 20000; ++i)
        text << ": w" << i << " dup ( n -- n ) * ; \\ square\r\n";
    ColouringState state;
    const auto runs = ColourAll(text.str(), state, {forth, {}});
    EXPECT_EQ(runs.size(), 20000u * 12u);
    for (std::size_t i = 1; i < runs.size(); ++i)
        ASSERT_LE(runs[i - 1].end, runs[i].start);
}
