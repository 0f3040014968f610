/*
 * Checks that two string lists keep their extra bookkeeping in step with their contents: a running
 * character count for LibraryText and membership lookup for LibraryKeys. Each test changes one
 * list step by step and asks again after the changes, so a count or lookup left over from earlier
 * contents shows up.
 */
#include "library/LibraryLists.h"

#include <gtest/gtest.h>

namespace {

std::size_t Recount(const LibraryText& text) {
    std::size_t n = 0;
    // The extra one per line makes an empty line count too: {": a ;", ""} gives 5 + 1 + 0 + 1 = 7.
    for (const std::string& l : text)
        n += l.size() + 1;
    return n;
}

// Every way the text changes keeps its size what a full count gives.
TEST(LibraryText, KeepsItsSizeThroughEveryChange) {
    LibraryText text;
    EXPECT_EQ(text.Characters(), 0u);
    text = {": a ;", ""};
    EXPECT_EQ(text.Characters(), 7u);
    text.push_back(": bb ;");
    const std::vector<std::string> more{"x", "yz"};
    text.Append(more.begin(), more.end());
    EXPECT_EQ(text.Characters(), Recount(text));
    EXPECT_EQ(text.Characters(), 7u + 7u + 2u + 3u);
    text.TruncateTo(3);
    EXPECT_EQ(text, (std::vector<std::string>{": a ;", "", ": bb ;"}));
    EXPECT_EQ(text.Characters(), 14u);
    text.TruncateTo(5); // longer than the text: nothing to drop
    EXPECT_EQ(text.Characters(), 14u);
    text = std::vector<std::string>{"12345"};
    EXPECT_EQ(text.Characters(), 6u);
    text.clear();
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(text.Characters(), 0u);
}

TEST(LibraryKeys, FindsWhatItHoldsAndForgetsWhatWasReplaced) {
    LibraryKeys keys;
    keys.push_back("/lib/a.fth+1");
    EXPECT_TRUE(keys.Contains("/lib/a.fth+1"));
    EXPECT_FALSE(keys.Contains("/lib/a.fth+2")); // the same file, written since
    // Assignment has to replace the lookup along with the list, or the old key would still be
    // found.
    keys = {"/lib/b.fth+1", "/lib/c.fth+1"};
    EXPECT_FALSE(keys.Contains("/lib/a.fth+1"));
    EXPECT_TRUE(keys.Contains("/lib/c.fth+1"));
    EXPECT_EQ(keys.size(), 2u);
    keys.clear();
    EXPECT_FALSE(keys.Contains("/lib/b.fth+1"));
    EXPECT_TRUE(keys.empty());
}

} // namespace
