/*
 * Gives DefinitionFromLine a text, a start line and a definer kind, and checks which lines come
 * back.
 */
#include "forth/SendWord.h"

#include <gtest/gtest.h>

TEST(DefinitionFromLine, TableOfCases) {
    const std::array<std::uint8_t, DefinerCount> terms{59, 13, 13, 13, 13, 13, 13, 13};
    const std::vector<std::string> text = {
        ": one 1 ;",       // 0: definer and terminator on one line
        ": sq",            // 1: a definition over three lines
        "  dup *",         // 2
        "  ;",             // 3
        "variable v",      // 4: terminator 13
        "",                // 5
        "1 2 + .",         // 6: no definer
        ": open ( n -- )", // 7: never terminated
        "  dup",           // 8
    };
    struct Case {
        std::size_t line;
        int kind;
        std::vector<std::string> expected;
    };
    // A definition without its terminator runs to the end of the text, and kind 0 gives the start
    // line alone.
    const std::vector<Case> cases = {
        {0, 1, {": one 1 ;"}}, {1, 1, {": sq", "  dup *", "  ;"}},   {4, 3, {"variable v"}},
        {6, 0, {"1 2 + ."}},   {7, 1, {": open ( n -- )", "  dup"}}, {9, 0, {}}, // past the text
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefinitionFromLine(text, c.line, c.kind, terms), c.expected) << "line " << c.line;
}
