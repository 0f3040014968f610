#include "terminal/ShowText.h"

#include <gtest/gtest.h>

TEST(ShowText, ActsOnBackspacesAndLineEnds) {
    struct Case {
        const char* name;
        std::string pane, text, expected;
    } cases[] = {
        {"appends", "x", "abc", "xabc"},
        {"lone backspace erases the last character", "xyz", "\b", "xy"},
        {"erase echo removes one character", "xyz", "\b \b", "xy"},
        {"two erase echoes remove two", "xyz", "\b \b\b \b", "x"},
        {"backspace inside the piece", "", "ab\bc", "ac"},
        {"CR completes to CR LF", "", "ok\r", "ok\r\n"},
        {"lone LF gets its CR", "", "ok\n", "ok\r\n"},
        {"CR LF stays one break", "", "ok\r\n", "ok\r\n"},
        {"a CR b keeps every character", "", "a\rb", "a\r\nb"},
        {"LF at the start of a piece", "ok\r\n", "\nnext", "ok\r\n\r\nnext"},
        {"more backspaces than the pane holds", "ab", "\b\b\b\bc", "c"},
        {"a backspace erases a line break as one character", "ab\r\n", "\bc", "abc"},
        {"empty text changes nothing", "abc", "", "abc"},
        {"space and backspace: nothing added", "abc", " \b", "abc"},
    };
    for (const Case& c : cases) {
        std::string pane = c.pane;
        ShowTextInto(pane, c.text);
        EXPECT_EQ(pane, c.expected) << c.name;
    }
}

TEST(ShowText, SplitPiecesEachCompleteTheirOwnLineEnds) {
    std::string pane;
    ShowTextInto(pane, "line\r");
    ShowTextInto(pane, "\nnext");
    EXPECT_EQ(pane, "line\r\n\r\nnext"); // shows as one more line break
}

TEST(ShowText, LongPanesAreCutToTheirLastCharactersFirst) {
    std::string exact(PaneLimit, 'a');
    ShowTextInto(exact, "z");
    EXPECT_EQ(exact.size(), PaneLimit + 1); // exactly the limit is not cut

    std::string over(PaneLimit + 1, 'a');
    over.replace(over.size() - CutKeep, CutKeep, std::string(CutKeep, 'b'));
    ShowTextInto(over, "new");
    EXPECT_EQ(over, std::string(CutKeep, 'b') + "new");
}
