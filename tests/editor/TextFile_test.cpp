#include "editor/TextFile.h"

#include <gtest/gtest.h>

TEST(TextFile, LinesKeepTheirOwnEnds) {
    TextFileContent c = SplitTextFile("a\r\nb\nc\r\rd");
    EXPECT_EQ(c.lines, (std::vector<std::string>{"a", "b", "c", "", "d"}));
    EXPECT_EQ(c.breaks, (std::vector<LineEnd>{LineEnd::CrLf, LineEnd::Lf, LineEnd::Cr, LineEnd::Cr}));
    EXPECT_EQ(c.format.lineEnd, LineEnd::Cr); // the most common
    EXPECT_EQ(JoinTextFile(c.lines, c.breaks, c.format), "a\r\nb\nc\r\rd");

    // Only CR, LF and CR LF break lines; Unicode's separators are text.
    c = SplitTextFile("\xEF\xBB\xBFx\xE2\x80\xA8y\xE2\x80\xA9\n");
    EXPECT_TRUE(c.format.byteOrderMark);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"x\xE2\x80\xA8y\xE2\x80\xA9", ""}));
    EXPECT_EQ(SplitTextFile("").lines, (std::vector<std::string>{""}));
    EXPECT_EQ(SplitTextFile("").format.lineEnd, PlatformLineEnd); // no line end to go by
}

TEST(TextFile, NewAndEditedLinesTakeTheMostCommonEnd) {
    struct Case {
        std::string bytes;
        LineEnd most;
    };
    const std::vector<Case> cases = {
        {"a\nb\r\nc\r\n", LineEnd::CrLf}, {"a\r\nb\nc\n", LineEnd::Lf},
        {"a\r\nb\n", LineEnd::CrLf}, // equals: the first seen
        {"a\r\r\n", LineEnd::Cr},         {"a", PlatformLineEnd},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitTextFile(c.bytes).format.lineEnd, c.most) << c.bytes;
    // A line whose end is not known (None or beyond the list) gets the format's.
    TextFileFormat f;
    f.lineEnd = LineEnd::Cr;
    EXPECT_EQ(JoinTextFile({"a", "b", "c", ""}, {LineEnd::Lf, LineEnd::None}, f), "a\nb\rc\r");
}

TEST(TextFile, Utf8IsToldFromLatin1) {
    struct Case {
        std::string bytes;
        bool utf8;
    };
    const std::vector<Case> cases = {
        {"plain ascii", true},
        {"\xC3\xBC", true},
        {"\xE2\x82\xAC", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xFC", false},             // Latin-1 u-umlaut
        {"\xC3", false},             // cut short
        {"\xE2\x82", false},         // cut short
        {"\xC0\xAF", false},         // overlong
        {"\xED\xA0\x80", false},     // surrogate
        {"\xF4\x90\x80\x80", false}, // beyond U+10FFFF
        {"\x80", false},             // stray continuation byte
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsValidUtf8(c.bytes), c.utf8) << c.bytes;
    EXPECT_TRUE(SplitTextFile("\xC3\xBC\r\n").format.utf8);
    EXPECT_FALSE(SplitTextFile("\xFC\r\n").format.utf8);
}

TEST(TextFile, NulBytesAreRefused) {
    EXPECT_TRUE(BinaryReason(std::string("a\0b", 3)).has_value());
    EXPECT_FALSE(BinaryReason("text\r\n").has_value());
}
