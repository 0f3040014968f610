#include "transfer/FetchGuard.h"

#include <gtest/gtest.h>

TEST(FetchGuard, OnlyTheSameLineRefusedAgainWithoutBeingTakenStops) {
    FetchGuard guard;
    const LineOrigin a{"main.fth", 4}, b{"main.fth", 6}, lib{"lib.fth", 4};
    EXPECT_TRUE(guard.MayFetch(a, "LW"));
    EXPECT_TRUE(guard.MayFetch(b, "LW"));   // another line: its own fetch
    EXPECT_TRUE(guard.MayFetch(lib, "LW")); // the same number in another file
    EXPECT_TRUE(guard.MayFetch(a, "X"));    // the same line, a second unknown word
    EXPECT_FALSE(guard.MayFetch(a, "LW"));  // refused again: the fetch did not help
    EXPECT_FALSE(guard.MayFetch(a, "X"));   // nor does going back and forth between two words
    guard.Taken(a);
    EXPECT_TRUE(guard.MayFetch(a, "LW")); // taken in between (a marker forgot the word)
    EXPECT_FALSE(guard.MayFetch(b, "LW"));
}
