#include "editor/TextFile.h"

#include <gtest/gtest.h>

TEST(TextFile, SavedUnchangedGivesTheSameBytes) {
    const std::vector<std::string> files = {
        "",
        "\r\n",
        ": a ;\r\n: b ;\r\n",
        ": a ;\n: b ;\n",
        ": a ;\r: b ;\r",
        ": a ;\n: b ;",          // no final line end
        "\n\n\n",                // empty lines only
        "\xEF\xBB\xBF: a ;\r\n", // byte-order mark
        "Pr\xFC"
        "fung \xE9t\xE9\r\n", // Latin-1
        "Pr\xC3\xBC"
        "fung \xE2\x82\xAC\n", // UTF-8
    };
    for (const auto& bytes : files) {
        const TextFileContent content = SplitTextFile(bytes);
        EXPECT_EQ(JoinTextFile(content.lines, content.format), bytes) << bytes;
    }
}

TEST(TextFile, LinesAndFormat) {
    TextFileContent c = SplitTextFile("a\r\nb\nc");
    EXPECT_EQ(c.lines, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(c.format.lineEnd, LineEnd::CrLf); // the first line end decides
    EXPECT_FALSE(c.format.finalLineEnd);
    EXPECT_EQ(JoinTextFile(c.lines, c.format), "a\r\nb\r\nc");

    c = SplitTextFile("\xEF\xBB\xBFx\n");
    EXPECT_TRUE(c.format.byteOrderMark);
    EXPECT_EQ(c.lines, (std::vector<std::string>{"x"}));
    EXPECT_EQ(SplitTextFile("\n").lines, (std::vector<std::string>{""}));
    EXPECT_TRUE(SplitTextFile("").lines.empty());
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
