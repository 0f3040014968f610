/*
 * Runs lines of message text through ParseSourceLocation and compares the optional path and line
 * number it returns.
 */
#include "editor/ErrorLink.h"

#include <gtest/gtest.h>

TEST(ParseSourceLocation, TableOfCases) {
    struct Case {
        std::string text;
        std::optional<SourceLocation> expected;
    };
    const std::vector<Case> cases = {
        {"/home/me/blink.fth:12: Time out - no response from target",
         SourceLocation{"/home/me/blink.fth", 12}},
        {"C:\\forth\\lib.fth:3: Word not in library", SourceLocation{"C:\\forth\\lib.fth", 3}},
        {"/a b/c.fth:1: x: 2: y", SourceLocation{"/a b/c.fth", 1}},
        {"rel.fth:7:", SourceLocation{"rel.fth", 7}},
        {"\rProcessing complete", std::nullopt},
        {"Loading  blink.fth", std::nullopt},
        {"x.fth:0: line zero is none", std::nullopt},
        {"x.fth:12 no colon after", std::nullopt},
        {"x.fth:12:no blank", std::nullopt},
        {":5: no path", std::nullopt},
        {"x.fth:99999999999: too long", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseSourceLocation(c.text), c.expected) << c.text;
}
