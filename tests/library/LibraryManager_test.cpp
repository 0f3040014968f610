/*
 * Fills a library by hand, drives a LibraryManager over it and reads what three fake panes then
 * hold: initials in top, the words of one initial in left, a definition in right. Define adds text
 * and an index entry; the initials and the word list take them up at Refresh, while ShowDefinition
 * finds a word without one. What ShowDefinition showed is also what LoadForSend may hand out next,
 * depending on send.Running. Failed lookups are read from dialogs.messages, and announced library
 * names from shownLibraries.
 */
#include "library/LibraryManager.h"
#include "support/SendFixture.h"

#include <gtest/gtest.h>

namespace {

// A library filled by hand, as loading would leave it: one file, its lines, its index.
struct ManagerTest : ::testing::Test, SendFixture {
    FakeRichPane top, left, right;
    std::vector<std::string> shownLibraries;
    // Declared after the panes so that they are built before the manager and destroyed after it;
    // moving it above them would break that order.
    LibraryManager manager{library, wordTypes, dialogs, top, left, right};

    ManagerTest() {
        // Reads the flag at the time of the call, so a test can start and stop a send by setting
        // send.Running.
        manager.sendRunning = [this] { return send.Running; };
        manager.onLibraryShown = [this](const std::string& l) { shownLibraries.push_back(l); };
        TwordTypes colon{1, ":", ";", Styles::Bold, Colours::Red};
        TwordTypes variable{3, "variable", "#13", Styles::Italic, Colours::Teal};
        wordTypes.SetEntry(1, colon);
        wordTypes.SetEntry(3, variable);
    }

    // Adds one word as the newest entry, with its text below whatever the library already holds.
    // The words of a test share the one loaded file, which the first call adds.
    void Define(const std::string& name, std::int32_t type, std::vector<std::string> text,
                const std::string& ends = ";") {
        if (library.LoadedLibraries.empty())
            library.LoadedLibraries.push_back("/lib/core.fth+1.1.2026 10:00:00");
        TLibIndex entry;
        entry.Name = name;
        entry.Ends = ends;
        entry.WordType = type;
        // Must be worked out before the Append below. It points at the last line of the text: two
        // lines added to an empty library give 0 + 2 - 1 = 1. A test whose definition starts
        // higher up sets Line itself.
        entry.Line = static_cast<std::int32_t>(library.LibraryLines.size() + text.size() - 1);
        library.LibraryLines.Append(text.begin(), text.end());
        library.LibraryIndex.push_back(entry);
    }

    // Compares the positions from "from" up to but not including "to", so neighbouring ranges can
    // share a bound.
    static bool Looks(const FakeRichPane& pane, int from, int to, StyleSet style, ColourValue colour) {
        for (int i = from; i < to; ++i)
            if (!(pane.At(i) == FakeRichPane::Attr{style, colour})) return false;
        return true;
    }
};

} // namespace

TEST_F(ManagerTest, RefreshListsTheInitialsInBoldBlue) {
    Define("ALPHA", 1, {": alpha ;"});
    Define("BETA", 1, {": beta ;"});
    Define("BRAVO", 3, {"variable bravo"}, "#13");
    manager.Refresh();
    // An initial takes three positions, the letter and two blanks, so the second one starts at 3.
    ASSERT_EQ(top.Text(), "A  B  ");
    EXPECT_TRUE(Looks(top, 0, 1, Styles::Bold, Colours::Blue));
    EXPECT_TRUE(Looks(top, 1, 3, Styles::None, Colours::Blue));
    EXPECT_TRUE(Looks(top, 3, 4, Styles::Bold, Colours::Blue));
    EXPECT_EQ(top.focusCount, 1);
    EXPECT_EQ(manager.WordList().Count(), 3u);

    // Where a click lands in "A  B  " and what the word pane then lists.
    const struct {
        int p;
        const char* words;
    } clicks[] = {
        {0, "ALPHA\r\n"},         {1, "ALPHA\r\n"}, {2, ""}, {3, "BETA\r\nBRAVO\r\n"},
        {4, "BETA\r\nBRAVO\r\n"}, {5, ""},          {6, ""}, {99, ""},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.p);
        left.SetCaret(0);
        // Old text in the pane shows that a click on a gap or past the end empties it, rather than
        // leaving the last list standing. Position 1, just behind the A, still counts as A;
        // position 2 does not.
        left.InsertAtCaret("stale");
        manager.IndexPaneChosen(c.p);
        EXPECT_EQ(left.Text(), c.words);
    }
}

TEST_F(ManagerTest, OneWordOrOneInitialGivesOneInitial) {
    Define("SQ", 1, {": sq dup * ;"});
    manager.Refresh();
    EXPECT_EQ(top.Text(), "S  ");
    Define("SWAP2", 1, {": swap2 ;"});
    manager.Refresh();
    // SQ and SWAP2 share their first character, so the second word adds nothing to the top pane.
    EXPECT_EQ(top.Text(), "S  ");
}

TEST_F(ManagerTest, WordsAppearInTheirTypesLook) {
    Define("BETA", 1, {": beta ;"});
    Define("BRAVO", 3, {"variable bravo"}, "#13");
    Define("BIG", 40, {"big"}); // no such entry
    Define("BAD", -1, {"bad"});
    Define("BETA", 1, {": beta ;"});             // a reloaded file: listed once
    Define("BETA", 3, {"variable beta"}, "#13"); // another type: listed again
    manager.Refresh();
    manager.ShowWordsFor("B");
    // Six entries give five lines: the repeated BETA of type 1 is dropped, and the remaining BETAs
    // are ordered by type. The pane shows names without types, so the two look alike except for
    // style and colour.
    ASSERT_EQ(left.Text(), "BAD\r\nBETA\r\nBETA\r\nBIG\r\nBRAVO\r\n");
    // The ranges include the line breaks: "BAD\r\n" is 5 long and "BETA\r\n" 6, hence 0, 5, 11,
    // 17, 22 and 29. Types without an entry fall back to the plain look.
    EXPECT_TRUE(Looks(left, 0, 5, Styles::None, Colours::WindowText));   // type -1
    EXPECT_TRUE(Looks(left, 5, 11, Styles::Bold, Colours::Red));         // BETA 01
    EXPECT_TRUE(Looks(left, 11, 17, Styles::Italic, Colours::Teal));     // BETA 03
    EXPECT_TRUE(Looks(left, 17, 22, Styles::None, Colours::WindowText)); // type 40
    EXPECT_TRUE(Looks(left, 22, 29, Styles::Italic, Colours::Teal));     // BRAVO
    std::int32_t type = 0;
    ASSERT_TRUE(manager.IsLibraryWord("beta", type));
    EXPECT_EQ(type, 1); // the lower type sorts first

    // An initial is exactly one character and its case counts: "BE" is too long, "b" does not
    // match BETA, and no word starts with Z.
    for (const char* c : {"", "BE", "b", "Z"}) {
        manager.ShowWordsFor(c);
        EXPECT_EQ(left.Text(), "") << c;
    }
}

TEST_F(ManagerTest, SignsAndDigitsAreInitialsLikeLetters) {
    Define("DUP", 1, {": dup ;"});
    Define("2DUP", 1, {": 2dup ;"});
    Define("?DUP", 1, {": ?dup ;"});
    Define("+!", 1, {": +! ;"});
    manager.Refresh();
    // The order is by character code: + is 43, 2 is 50, ? is 63 and D is 68.
    EXPECT_EQ(top.Text(), "+  2  ?  D  ");
    manager.ShowWordsFor("?");
    EXPECT_EQ(left.Text(), "?DUP\r\n");
}

TEST_F(ManagerTest, AnEmptyIndexEmptiesThePanes) {
    top.InsertAtCaret("Index of Words");
    left.InsertAtCaret("X\r\n");
    right.InsertAtCaret(": x ;");
    library.LibraryIndex.push_back({}); // an entry without a name is never listed
    manager.Refresh();
    EXPECT_EQ(top.Text(), "");
    library.LibraryIndex.clear();
    top.InsertAtCaret("again");
    manager.Refresh();
    EXPECT_EQ(top.Text(), "");
    EXPECT_EQ(left.Text(), "");
    EXPECT_EQ(right.Text(), "");
}

TEST_F(ManagerTest, DefinitionWithItsCommentBlock) {
    Define("SQ", 1, {"", "\\ square", "( n -- n*n )", ": sq", "  dup * ;"});
    library.LibraryIndex.back().Line = 3; // the definition starts at ": sq"
    // The name comes with the line breaks around it, as a click in the word pane delivers it. The
    // lookup ignores them, but LastShownWord keeps them.
    ASSERT_TRUE(manager.ShowDefinition("\nSQ\r"));
    EXPECT_EQ(right.Text(), "\\ square\r\n( n -- n*n )\r\n: sq\r\n  dup * ;\r\n");
    // The comment part is 8 + 2 and 12 + 2 characters, 24 with its breaks; the definition adds 6
    // and 11 and ends at 41.
    EXPECT_TRUE(Looks(right, 0, 24, Styles::None, Colours::Blue));
    EXPECT_TRUE(Looks(right, 24, 41, Styles::None, Colours::WindowText));
    EXPECT_EQ(shownLibraries, (std::vector<std::string>{"/lib/core.fth+1.1.2026 10:00:00"}));
    EXPECT_EQ(manager.LastShownWord, "\nSQ\r");
    std::optional<DefinitionText> kept = manager.LoadForSend();
    ASSERT_TRUE(kept);
    // The comment block is for display; what gets sent starts at the definition line.
    EXPECT_EQ(kept->lines, (std::vector<std::string>{": sq", "  dup * ;"}));
}

TEST_F(ManagerTest, DefinitionOnTheFirstLineHasNoCommentBlock) {
    Define("SQ", 1, {": sq dup * ;"});
    ASSERT_TRUE(manager.ShowDefinition("SQ"));
    EXPECT_EQ(right.Text(), ": sq dup * ;\r\n");
}

TEST_F(ManagerTest, AWordNotInTheLibraryChangesNothing) {
    Define("SQ", 1, {": sq dup * ;"});
    right.InsertAtCaret("before");
    EXPECT_FALSE(manager.ShowDefinition("\nNOPE\r"));
    // The message carries the name as it was passed in, line breaks included.
    ASSERT_EQ(dialogs.messages, (std::vector<std::string>{"Cant find \nNOPE\r"}));
    EXPECT_EQ(right.Text(), "before");
    EXPECT_TRUE(shownLibraries.empty());
}

TEST_F(ManagerTest, ClickingAWordLine) {
    Define("BETA", 1, {": beta ;"});
    Define("BRAVO", 1, {": bravo 1 ;"});
    manager.Refresh();
    manager.ShowWordsFor("B"); // "BETA\r\nBRAVO\r\n"
    // BRAVO fills positions 6 to 10, so 8 falls inside it. The line comes back with the LF before
    // it and the CR after it.
    manager.WordPaneChosen(8);
    EXPECT_EQ(manager.LastShownWord, "\nBRAVO\r");
    EXPECT_EQ(right.Text(), ": bravo 1 ;\r\n");
    manager.WordPaneChosen(0);
    EXPECT_EQ(manager.LastShownWord, "BETA");
    manager.WordPaneChosen(13); // below the last word
    // The failed lookup still replaces LastShownWord, so a following Send would ask for this empty
    // line and not for BETA.
    EXPECT_EQ(manager.LastShownWord, "\n");
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Cant find \n"}));
}

// A click while a send runs shows the definition and keeps nothing: the next Send looks the word
// up then, and finds what the library holds by then.
TEST_F(ManagerTest, DuringASendAClickKeepsNothing) {
    Define("SQ", 1, {": sq dup * ;"});
    send.Running = true;
    ASSERT_TRUE(manager.ShowDefinition("SQ"));
    EXPECT_EQ(right.Text(), ": sq dup * ;\r\n");
    send.Running = false;
    // A second definition of the same name is added, not swapped in; the lookup finds the newer
    // one.
    Define("SQ", 1, {": sq dup dup * * ;"});
    std::optional<DefinitionText> d = manager.LoadForSend();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lines, (std::vector<std::string>{": sq dup dup * * ;"}));
}

// Outside a send the definition shown is what Send sends, once; a second Send looks it up again.
TEST_F(ManagerTest, SendTakesTheShownDefinitionOnce) {
    Define("SQ", 1, {": sq dup * ;"});
    ASSERT_TRUE(manager.ShowDefinition("SQ"));
    // Redefined between showing and sending: the first Send still gives the text that was on
    // screen.
    Define("SQ", 1, {": sq dup dup * * ;"});
    std::optional<DefinitionText> first = manager.LoadForSend();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->lines, (std::vector<std::string>{": sq dup * ;"}));
    std::optional<DefinitionText> second = manager.LoadForSend();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->lines, (std::vector<std::string>{": sq dup dup * * ;"}));
}

TEST_F(ManagerTest, SendBeforeAnyWordLooksUpTheEmptyName) {
    Define("SQ", 1, {": sq dup * ;"});
    // LastShownWord is still empty here, so the lookup is for a word without a name.
    EXPECT_FALSE(manager.LoadForSend());
    EXPECT_EQ(dialogs.messages, (std::vector<std::string>{"Cant find "}));

    // The word list leaves nameless entries out, but this lookup goes to the index and does find
    // one.
    Define("", 3, {"variable"}, "#13"); // a definer that ended its line
    std::optional<DefinitionText> d = manager.LoadForSend();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->lines, (std::vector<std::string>{"variable"}));
}

TEST_F(ManagerTest, ClearingAndTheFirstActivation) {
    Define("SQ", 1, {": sq dup * ;"});
    manager.Activated();
    EXPECT_EQ(top.Text(), "S  ");
    Define("TUCK", 1, {": tuck ;"});
    manager.Activated(); // later activations leave the panes alone
    EXPECT_EQ(top.Text(), "S  ");
    // TUCK was defined after the first activation, so it takes an explicit Refresh to bring its
    // initial up.
    manager.Refresh();
    EXPECT_EQ(top.Text(), "S  T  ");

    manager.ShowWordsFor("S");
    manager.ShowDefinition("SQ");
    manager.LibraryCleared();
    EXPECT_EQ(top.Text() + left.Text() + right.Text(), "");
    // With no library left to show, the heading goes back to this plain word.
    EXPECT_EQ(shownLibraries.back(), "Library");
    std::int32_t type = 0;
    EXPECT_FALSE(manager.IsLibraryWord("SQ", type));
}

// Bad input: long names, many definitions and non-ASCII bytes go through unchanged.
TEST_F(ManagerTest, LongAndForeignNames) {
    const std::string longName(200, 'W');
    Define(longName, 1, {": " + longName + " ;"});
    const std::string foreign = "\xC3\x84RGER"; // a UTF-8 name, kept as bytes
    Define(foreign, 1, {": " + foreign + " ;"});
    manager.Refresh();
    // The initial is one byte, here the first half of a two-byte character. It sorts after W
    // because bytes compare unsigned, 195 against 87; as signed values it would come first.
    EXPECT_EQ(top.Text(), std::string("W  \xC3  "));
    manager.ShowWordsFor("\xC3");
    EXPECT_EQ(left.Text(), foreign + "\r\n");
    manager.WordPaneChosen(0);
    EXPECT_EQ(right.Text(), ": " + foreign + " ;\r\n");
    manager.ShowWordsFor("W");
    EXPECT_EQ(left.Text(), longName + "\r\n");
}
