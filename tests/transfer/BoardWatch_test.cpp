#include "transfer/BoardWatch.h"

#include <gtest/gtest.h>

TEST(BoardWatch, FindsAWatchedTextOnceAlsoSplitAcrossReads) {
    BoardWatch w({"INCORRECT RESULT", "Error", ""});
    EXPECT_FALSE(w.Feed("T{ 1 1 + -> 2 }T  ok\x06\r\n"));
    EXPECT_FALSE(w.Feed("T{ 1 1 + -> 3 }T INCORR"));
    EXPECT_EQ(w.Feed("ECT RESULT: T{ 1 1 + -> 3 }T"), "INCORRECT RESULT");
    EXPECT_FALSE(w.Feed(" ok\r\n")); // told once, not again for the tail it leaves
    EXPECT_EQ(w.Feed("E"), std::nullopt);
    EXPECT_EQ(w.Feed("rror"), "Error");
    // Of two in one piece, the one that ends first.
    BoardWatch both({"Error", "ok"});
    EXPECT_EQ(both.Feed(" ok Error"), "ok");
    EXPECT_FALSE(BoardWatch({}).Feed("anything"));
}

// tester.fs prints "INCORRECT RESULT" from a definition whose own line holds the text.
TEST(BoardWatch, TheEchoOfALineSentIsNotWhatTheBoardPrinted) {
    BoardWatch w({"INCORRECT RESULT"});
    w.Sent(": error .\" INCORRECT RESULT\" ;\r");
    EXPECT_FALSE(w.Feed(": error .\" INCORRECT"));
    EXPECT_FALSE(w.Feed(" RESULT\" ; \x06\r\n")); // the rest of the echo, then the answer
    w.Sent("1 error\r");
    EXPECT_EQ(w.Feed("1 error INCORRECT RESULT\x06"), "INCORRECT RESULT");
    // A board that does not echo: its text counts from the first character.
    w.Sent("2 error\r");
    EXPECT_EQ(w.Feed("INCORRECT RESULT"), "INCORRECT RESULT");
}

TEST(BoardWatch, TheConsoleShowsTheBoardsTextWithoutItsHandshake) {
    EXPECT_EQ(WithoutHandshake("2 3 + . 5  ok\x06\r\nfoo ?\x05", 6, 5), "2 3 + . 5  ok\r\nfoo ?");
}
