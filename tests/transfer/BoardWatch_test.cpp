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

TEST(BoardWatch, TheConsoleShowsTheBoardsTextWithoutItsHandshake) {
    EXPECT_EQ(WithoutHandshake("2 3 + . 5  ok\x06\r\nfoo ?\x05", 6, 5), "2 3 + . 5  ok\r\nfoo ?");
}
