/*
 * Checks how a send is suspended, resumed and ended, and how a source file becomes the list of
 * lines to send. PushContext stores the current list on a stack after moving SendPos back to where
 * sending must resume, LoadSendFile fills the same fields from another file, and PopContext brings
 * the stored list back. EndLoad drops the stack and moves the position to the end of the list. The
 * tests work on the fixture's shared `send` state and read the effects from `link.written` and
 * from the messages in the pane.
 */
#include "support/SendFixture.h"
#include "support/TempFolder.h"
#include "transfer/SendState.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

struct SendStateTest : ::testing::Test, SendFixture {};

// Positions count from 0, so with sendPos 6 the failed line is lines[5]. A sendPos of 0 means that
// no line has failed yet, and one beyond the list (9 with two lines) makes the search begin at the
// last line that exists.
struct BackUpCase {
    const char* what;
    std::vector<std::string> lines;
    std::int32_t sendPos; // the line at sendPos - 1 failed
    std::int32_t expected;
};

class BackUp : public SendStateTest, public ::testing::WithParamInterface<BackUpCase> {};

TEST_P(BackUp, SavesThePositionToResumeFrom) {
    const BackUpCase& c = GetParam();
    SetLines(c.lines);
    send.SendPos = c.sendPos;
    ASSERT_TRUE(PushContext(ctx));
    EXPECT_EQ(send.StackDepth, 1);
    EXPECT_EQ(send.SendPos, c.expected);
    // The stack counts from 1: the first push fills DefinitionStack[1], the same number as
    // StackDepth. The stored copy needs the moved position too, since the live fields are
    // overwritten by the next file before the pop.
    EXPECT_EQ(send.DefinitionStack[1].SendPos, c.expected);
}

// With sendPos 6 the search starts at lines[5] and goes up past lines[4] to lines[3], which opens
// with a colon. The result 3 sends the whole definition again from its first line, not just the
// line that failed.
const std::vector<std::string> sixLines{"1 2 +", "cr", "drop", ": sq dup *", "  2 *", "  fails ;"};

// A failed `// #send` line is the exception to backing up: 3 stays 3, so the directive is not
// carried out a second time on return. This needs the blank after the slashes; `//#send` is
// treated as an ordinary line and falls back to the definer at 0.
INSTANTIATE_TEST_SUITE_P(
    Rule, BackUp,
    ::testing::Values(BackUpCase{"definer three lines up", sixLines, 6, 3},
                      BackUpCase{"no definer", {"a", "b", "c", "d", "e", "f"}, 6, 0},
                      BackUpCase{"definer on the failed line", {"x", ": y z ;"}, 2, 1},
                      BackUpCase{"nearest of two definers", {": a ;", "variable b", "c"}, 3, 1},
                      BackUpCase{"definer in a comment counts not", {": a ;", "( : x )", "c"}, 3, 0},
                      BackUpCase{"failed directive line", {": a ;", "x", "// #send \"y\""}, 3, 3},
                      BackUpCase{"directive above the failed line", {"// #include \"a\"", "x"}, 2, 0},
                      BackUpCase{"directive without blank", {": a ;", "//#send \"y\""}, 2, 0},
                      BackUpCase{"nothing sent yet", {": a ;"}, 0, 0},
                      BackUpCase{"position beyond the lines", {"a", ": b ;"}, 9, 1}),
    [](const auto& testInfo) {
        std::string n = testInfo.param.what;
        // GoogleTest accepts only letters, digits and underscores in a case name, so "no definer"
        // becomes "no_definer". The cast matters because isalnum is undefined for a negative char.
        for (char& ch : n)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return n;
    });

TEST_F(SendStateTest, PushesAndPopsRestoreEachListExactly) {
    SetLines({"a", ": b", "c ;"}, 4);
    send.SendOrigin = {"/src/main.fth", 0};
    send.SendPos = 3;
    ASSERT_TRUE(PushContext(ctx));
    SetLines({"x", "y"}, 7);
    send.SendOrigin = {"/lib/core.fth", 10};
    send.SendPos = 2;
    ASSERT_TRUE(PushContext(ctx));
    SetLines({"inner"}, 9);
    EXPECT_EQ(send.StackDepth, 2);

    ASSERT_TRUE(PopContext(ctx));
    EXPECT_EQ(send.SendLines, (std::vector<std::string>{"x", "y"}));
    EXPECT_EQ(send.SendPos, 0); // no definer in "x" "y"
    EXPECT_EQ(send.SendEnd, 2);
    EXPECT_EQ(send.SendSid, 7);
    EXPECT_EQ(send.SendOrigin.file, "/lib/core.fth");
    EXPECT_EQ(send.SendOrigin.line, 10);
    EXPECT_EQ(send.StackDepth, 1);

    ASSERT_TRUE(PopContext(ctx));
    EXPECT_EQ(send.SendLines, (std::vector<std::string>{"a", ": b", "c ;"}));
    // SendPos was 3 at the push: lines[2] holds no definer but lines[1] does, so the list comes
    // back at 1 and ": b" is sent again.
    EXPECT_EQ(send.SendPos, 1);
    EXPECT_EQ(send.SendEnd, 3);
    EXPECT_EQ(send.SendSid, 4);
    EXPECT_EQ(send.SendOrigin.file, "/src/main.fth");
    EXPECT_EQ(send.StackDepth, 0);

    // A pop from an empty stack returns false and leaves the current list as it was.
    EXPECT_FALSE(PopContext(ctx));
    EXPECT_EQ(send.SendLines, (std::vector<std::string>{"a", ": b", "c ;"}));
    EXPECT_TRUE(link.written.empty());
}

TEST_F(SendStateTest, TheFiftyFirstPushIsRefusedAndEndsTheLoad) {
    for (int level = 1; level <= StackCapacity; ++level) {
        SetLines({": w" + std::to_string(level)}, level);
        send.SendPos = 1;
        ASSERT_TRUE(PushContext(ctx)) << level;
    }
    SetLines({": rejected", "x"}, 99);
    send.SendPos = 2;
    EXPECT_FALSE(PushContext(ctx));
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(send.SendPos, send.SendEnd);
    // The refused push wrote nothing into the last slot. Dropping the stack only sets the depth to
    // 0; the old entries stay in the slots.
    EXPECT_EQ(send.DefinitionStack[StackCapacity].lines, std::vector<std::string>{": w50"});
    EXPECT_EQ(link.written, ";ss\r");
    EXPECT_TRUE(Styled("\r ****   Definition stack full - aborting\r ****", Styles::Bold, Colours::Red));
    EXPECT_FALSE(PopContext(ctx));
}

TEST_F(SendStateTest, EndLoadWritesTheEndTextAndDropsTheStack) {
    SetLines({": a ;", "b"});
    send.SendPos = 1;
    ASSERT_TRUE(PushContext(ctx));
    send.SendPos = 1;
    transfer.values.EOPstrCH = false;
    EndLoad(ctx, "Send Cancelled\r");
    EXPECT_EQ(link.written, "\r"); // the option off: a bare carriage return
    EXPECT_EQ(Messages(), "\r ****Send Cancelled\r ****");
    EXPECT_TRUE(Styled("\r ****Send Cancelled\r ****", Styles::Bold, Colours::Red));
    EXPECT_EQ(host.pane.focusCount, 0);
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(send.SendPos, 2);
    // The lines themselves are kept. The load counts as over because SendPos has reached SendEnd,
    // so a caller must compare those two and not test for an empty list.
    EXPECT_EQ(send.SendLines.size(), 2u);

    // A second reason to end the same send is logged, but the board is told only once.
    transfer.values.EOPstrCH = true;
    transfer.values.EOPstr = "done";
    EndLoad(ctx, "\rProcessing complete");
    EXPECT_EQ(link.written, "\r");
    EXPECT_NE(Messages().find("\r ****\rProcessing complete ****"), std::string::npos);
    // LoadEnded is what holds back the second end text. A new send has to clear it, or the board
    // would not be told when that send ends.
    send.LoadEnded = false; // a new send
    EndLoad(ctx, "\rProcessing complete");
    EXPECT_EQ(link.written, "\rdone\r");
}

TEST_F(SendStateTest, EndLoadOnAClosedPortStillEndsTheLoad) {
    SetLines({": a ;", "b"});
    send.SendPos = 1;
    ASSERT_TRUE(PushContext(ctx));
    link.open = false;
    // The write to the closed port throws, yet the stack, the position and the message are all
    // dealt with by then. Keep that order: a write placed first would leave the load half alive
    // when it fails.
    EXPECT_THROW(EndLoad(ctx, "Send Cancelled\r"), SerialError);
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(send.SendPos, send.SendEnd);
    EXPECT_TRUE(Styled("\r ****Send Cancelled\r ****", Styles::Bold, Colours::Red));
}

struct SplitCase {
    const char* bytes;
    std::vector<std::string> lines;
};

class LoadSendFileLines : public SendStateTest, public ::testing::WithParamInterface<SplitCase> {};

TEST_P(LoadSendFileLines, SplitsAtEveryKindOfLineEnd) {
    TempFolder dir;
    std::string path = dir.Write("f.fth", GetParam().bytes);
    LoadSendFile(ctx, path, 5);
    EXPECT_EQ(send.SendLines, GetParam().lines);
    EXPECT_EQ(send.SendEnd, static_cast<std::int32_t>(GetParam().lines.size()));
    EXPECT_EQ(send.SendPos, 0);
    EXPECT_EQ(send.SendSid, 5);
    EXPECT_EQ(send.SendOrigin.file, path);
    EXPECT_EQ(send.SendOrigin.line, 0);
}

// CR LF counts as one line end only in that order, so "\n\r" gives an empty line between. A final
// line end opens no further line, a leading UTF-8 byte order mark is dropped, and other bytes pass
// through unchanged.
INSTANTIATE_TEST_SUITE_P(LineEnds, LoadSendFileLines,
                         ::testing::Values(SplitCase{"a\r\nb\r\n", {"a", "b"}},
                                           SplitCase{"a\rb\r", {"a", "b"}}, SplitCase{"a\nb\n", {"a", "b"}},
                                           SplitCase{"a\r\nb", {"a", "b"}},
                                           SplitCase{"a\r\n\r\nb", {"a", "", "b"}},
                                           SplitCase{"a\n\rb", {"a", "", "b"}}, SplitCase{"\n", {""}},
                                           SplitCase{"x", {"x"}}, SplitCase{"\xEF\xBB\xBF: a ;", {": a ;"}},
                                           SplitCase{"\xe9t\xe9 \x01\r\n", {"\xe9t\xe9 \x01"}}));

TEST_F(SendStateTest, LoadSendFileLogsTheNameAsGiven) {
    TempFolder dir;
    dir.Write("src/part2.fth", ": a ;\r\n");
    // A relative name is looked up in the folder of the current file. The origin then holds the
    // full path, while the log shows the name as it was written.
    host.currentFile = dir.Path("src/main.fth");
    LoadSendFile(ctx, "part2.fth", 3);
    EXPECT_EQ(send.SendLines, std::vector<std::string>{": a ;"});
    EXPECT_EQ(send.SendOrigin.file, dir.Path("src/part2.fth"));
    EXPECT_EQ(Messages(), "\rLoading  part2.fth");
    // The name's run takes in the character before it, as every focused message does.
    EXPECT_TRUE(Styled("Loading ", Styles::None, Colours::Green));
    EXPECT_TRUE(Styled(" part2.fth", Styles::None, Colours::WindowText));
    EXPECT_TRUE(Styled("part2.fth", Styles::None, Colours::WindowText));
    EXPECT_EQ(host.pane.focusCount, 2);
    EXPECT_TRUE(link.written.empty());
}

TEST_F(SendStateTest, LoadSendFileResolvesNames) {
    TempFolder dir;
    dir.Write("src/Core.FTH", "core\n");
    dir.Write("src/lib/Deep.fth", "deep\n");
    dir.Write("src/twin.fth", "lower\n");
    // This pair exists side by side only on a file system that tells upper and lower case apart.
    // It separates the exact match, which wins, from the ambiguous one, which finds no file.
    dir.Write("src/TWIN.fth", "upper\n");
    const std::string elsewhere = dir.Write("other/abs.fth", "abs\n");
    host.currentFile = dir.Path("src/main.fth");

    struct Case {
        std::string name;
        std::string firstLine; // empty: not found
    } cases[] = {
        {"core.fth", "core"},     // the one entry matching ignoring case
        {"LIB/deep.FTH", "deep"}, // part by part
        {elsewhere, "abs"},       // "/" is absolute
        {"twin.fth", "lower"},    // the exact name wins
        {"Twin.fth", ""},         // two entries match ignoring case: none is taken
        {"../other/abs.fth", "abs"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each name from a fresh state, so lines loaded for the previous name cannot pass
        // for a result of this one.
        send = SendState{};
        LoadSendFile(ctx, c.name, 0);
        if (c.firstLine.empty()) {
            EXPECT_TRUE(send.SendLines.empty());
        } else {
            ASSERT_EQ(send.SendLines.size(), 1u);
            EXPECT_EQ(send.SendLines[0], c.firstLine);
        }
    }
}

// An empty file can be read but has nothing to send. Unlike an unreadable one it replaces the
// positions and the sid, then ends the whole load, including the list waiting on the stack.
TEST_F(SendStateTest, AnEmptyFileEndsTheLoad) {
    TempFolder dir;
    std::string path = dir.Write("empty.fth", "");
    SetLines({": a ;"});
    send.SendPos = 1;
    ASSERT_TRUE(PushContext(ctx));
    LoadSendFile(ctx, path, 2);
    EXPECT_TRUE(send.SendLines.empty());
    EXPECT_EQ(send.SendEnd, 0);
    EXPECT_EQ(send.SendPos, 0);
    EXPECT_EQ(send.SendSid, 2);
    EXPECT_EQ(send.StackDepth, 0);
    EXPECT_EQ(link.written, ";ss\r");
    EXPECT_EQ(Messages(), "\r ****Problem with file " + path + " ****");
}

TEST_F(SendStateTest, AFileThatCannotBeReadKeepsThePositions) {
    TempFolder dir;
    std::filesystem::create_directories(dir.Path("folder.fth"));
    // The explicit length keeps the bytes after the NUL; built from the literal alone, the string
    // would stop at "ab".
    dir.Write("bin.fth", std::string("ab\0cd", 5));
    dir.Write("longline.fth", "ok\r\n" + std::string(1024 * 1024, 'x') + "\r\n");
    {
        std::ofstream big(dir.Path("big.fth"), std::ios::binary);
        // Seeking far ahead and writing one byte gives a file just over 50 MB without producing
        // its content in memory.
        big.seekp(50 * 1024 * 1024);
        big << "x";
    }
    struct Case {
        std::string name;
        std::string reason;
    } cases[] = {
        {"missing.fth", "no such file"},
        {"folder.fth", "it is a folder"},
        {"bin.fth", "not a text file (it holds a NUL character)"},
        {"longline.fth", "line 2 is longer than 65536 characters"},
        {"big.fth", "larger than 16 MB"},
        {"/dev/zero", "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = c.name[0] == '/' ? c.name : dir.Path(c.name);
        SetLines({"a", "b", "c"}, 4);
        send.SendPos = 2;
        host.pane = FakeRichPane{};
        LoadSendFile(ctx, path, 9);
        EXPECT_TRUE(send.SendLines.empty());
        // Only the lines are emptied. SendEnd stays 3 while the list has no entries, so code that
        // runs after a failed load must not index SendLines by these positions.
        EXPECT_EQ(send.SendPos, 2);
        EXPECT_EQ(send.SendEnd, 3);
        EXPECT_EQ(send.SendSid, 4);
        EXPECT_EQ(Messages(), "\rCant open file   " + path + "\r   " + c.reason);
        EXPECT_TRUE(Styled("Cant open file   " + path, Styles::Bold, Colours::WindowText));
    }
    EXPECT_TRUE(link.written.empty());
}

#ifndef _WIN32
TEST_F(SendStateTest, AFileNameIsShownThroughItsEncoding) {
    TempFolder dir;
    // The literal is split because a hex escape takes in all hex digits that follow, and the "f"
    // of "fung" is one. The two UTF-8 bytes C3 BC are expected in the pane as the single byte FC.
    const std::string path = dir.Path("Pr\xC3\xBC"
                                      "fung.fth"); // UTF-8, as the system names it
    LoadSendFile(ctx, path, 0);
    EXPECT_EQ(Messages(), "\rCant open file   " + dir.Dir() +
                              "Pr\xFC"
                              "fung.fth\r   no such file");
}
#endif

} // namespace
