/*
 * Checks how a send waits for the target's answer, which command and pause a file name selects,
 * and how the end-of-line delay passes. Received text is queued, reaches the port's buffer when
 * the pump runs, and is classified from there by WaitForReply, while a simulated clock shows how
 * long the wait took. WriteForAnswer has to precede a reply that may arrive before the wait
 * starts. Number settings are text, converted by the call that uses them, so bad text surfaces
 * there as ConversionError.
 */
#include "library/LibraryIndex.h"
#include "link/ComPort.h"
#include "support/FakeDialogs.h"
#include "support/FakeTransferSettings.h"
#include "support/ScriptedBoard.h"
#include "support/SendFixture.h"
#include "transfer/Handshake.h"
#include "transfer/SendState.h"

#include <gtest/gtest.h>

namespace {

struct HandshakeTest : ::testing::Test, SendFixture {
    // The reply arrives as separate receive events, the first one right away.
    void Arrive(const std::vector<std::string>& pieces) {
        // Receive only queues a piece; the buffer gets it when the pump runs. That is why tests
        // can call this ahead of WaitForReply, which drops old buffered text at its start, and
        // still have the pieces count as the reply.
        for (const std::string& p : pieces)
            link.Receive(p);
    }
};

// One wait and its outcome. Zero ticks means the queued pieces ended the wait before the first 10
// ms step; 100 means nothing ended it before the 1000 ms limit.
struct ReplyCase {
    const char* name;
    std::vector<std::string> received;
    bool eolOn;
    // A character code as decimal text, of which the low byte counts: 262 is 256 + 6, so it acts
    // as 6, the ACK.
    std::string eolChar;
    TargetReply expected;
    std::int32_t ticks; // 10 ms steps the wait lasted
};

} // namespace

// An ENQ outranks an ACK received before it in the same piece, so the second row is an error. The
// two switched-off rows show that the end-of-line switch governs the ACK but not the ENQ.
TEST_F(HandshakeTest, RepliesAreClassifiedAndTheWaitEndsWhereTheSwitchesSay) {
    const ReplyCase cases[] = {
        {"two letters then ACK", {"ok", "\x06"}, true, "6", ReplyAcknowledged, 0},
        {"ACK and ENQ: error", {"a\x06 b ?\x05"}, true, "6", ReplyError, 0},
        {"silence: time-out at the 100th tick", {}, true, "6", ReplyTimeOut, 100},
        {"end-of-line wait off: ACK does not end it", {"\x06"}, false, "6", ReplyTimeOut, 100},
        {"end-of-line wait off: ENQ still ends it", {"x ?\x05"}, false, "6", ReplyError, 0},
        {"end-of-line character 62 alone: none", {">"}, true, "62", ReplyNone, 0},
        {"end-of-line character from the low byte", {"\x06"}, true, "262", ReplyAcknowledged, 0},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        transfer.values.chEolChar = c.eolOn;
        transfer.values.EolChar = c.eolChar;
        driver.io.TextReceived("stale \x05"); // from before the line: emptied first
        WriteForAnswer(ctx, driver.io, "line\r");
        Arrive(c.received);
        std::int64_t before = clock.NowMs();
        EXPECT_EQ(WaitForReply(ctx), c.expected);
        EXPECT_EQ(clock.NowMs() - before, c.ticks * 10);
    }
}

TEST_F(HandshakeTest, AReplyThatCameRightAfterTheLineIsKept) {
    // A fast target's answer can be handled before the wait begins; it came after the line, so
    // it is the line's reply, while what was there before the line still goes.
    driver.io.TextReceived("old \x05");
    // Queues the answer from inside the write, the earliest moment a target could reply.
    link.onWrite = [this](const std::string&) { link.Receive("ok\x06"); };
    WriteForAnswer(ctx, driver.io, "2 2 + .\r");
    // Pumps the reply into the buffer before the wait begins. The old text is still in front of it
    // afterwards, so the write removes nothing and the wait does the trimming.
    pump.ProcessOnce();
    pump.ProcessOnce();
    ASSERT_EQ(driver.io.Received(), "old \x05ok\x06");
    const std::int64_t before = clock.NowMs();
    EXPECT_EQ(WaitForReply(ctx), ReplyAcknowledged);
    EXPECT_EQ(clock.NowMs(), before); // the reply already there ends it
    EXPECT_EQ(driver.io.Received(), "ok\x06");

    // A later wait with no write in between starts empty.
    link.onWrite = nullptr;
    // The buffer still holds the earlier ACK; had it been kept, this wait would end at once as
    // acknowledged.
    EXPECT_EQ(WaitForReply(ctx), ReplyTimeOut);
}

TEST_F(HandshakeTest, DebugTraceIsOneBlueMessageWithTheBufferAsReceived) {
    host.debug = true;
    Arrive({"ok", "\x06"});
    ASSERT_EQ(WaitForReply(ctx), ReplyAcknowledged);
    const std::string expected = "\rType 1 Received [ok\x06]";
    std::string text = host.pane.Text();
    ASSERT_GE(text.size(), 1u);
    EXPECT_EQ(text, "\r\n" + expected.substr(1)); // the pane holds a line break as CR LF
    // Starts at 2 to step over the CR LF that opens the message.
    for (int i = 2; i < host.pane.Length(); ++i)
        EXPECT_EQ(host.pane.At(i).colour, Colours::Blue) << i;
    EXPECT_EQ(host.pane.focusCount, 1);

    // A fresh pane, since text and focus count would otherwise add up over both waits.
    host.pane = FakeRichPane{};
    transfer.values.EolChar = "62";
    Arrive({">"});
    ASSERT_EQ(WaitForReply(ctx), ReplyNone);
    EXPECT_EQ(host.pane.Text(), "\r\n Received [>]"); // no type text for none
}

TEST_F(HandshakeTest, AnAcknowledgeThatComesWithTheDeadlineIsATimeOut) {
    // Due at 1000 ms, the same moment as the reply time-out, so the ACK is queued too late to be
    // seen.
    std::unique_ptr<TickTimer> late = clock.CreateTimer(1000);
    late->OnTick([&] {
        // Switches itself off so that it fires once.
        late->SetEnabled(false);
        link.Receive("\x06");
    });
    late->SetEnabled(true);
    EXPECT_EQ(WaitForReply(ctx), ReplyTimeOut);
}

TEST_F(HandshakeTest, TheReplyTimeOutIsTheTransferSetting) {
    // Not a multiple of 10: the 249th tick comes at 2490, still too early, so the 250th ends the
    // wait.
    transfer.values.ReplyTimeout = "2495";
    const std::int64_t before = clock.NowMs();
    EXPECT_EQ(WaitForReply(ctx), ReplyTimeOut);
    EXPECT_EQ(clock.NowMs() - before, 2500); // a whole 10 ms step
}

TEST_F(HandshakeTest, FieldThatIsNoNumberStopsTheWaitBeforeTheTimerStarts) {
    transfer.values.EolChar = "6x";
    try {
        WaitForReply(ctx);
        FAIL() << "no error";
    } catch (const ConversionError& e) {
        EXPECT_NE(std::string(e.what()).find("'6x'"), std::string::npos);
    }
    // No pump call means the conversion failed before any waiting was done.
    EXPECT_EQ(pump.calls, 0u);
    transfer.values.chEolChar = false; // a switched-off field is not converted
    // Empty text would not convert either, but its switch is off too, so the ENQ below no longer
    // ends the wait.
    transfer.values.OnErrorCh = "";
    transfer.values.chOnError = false;
    Arrive({"\x05"});
    EXPECT_EQ(WaitForReply(ctx), ReplyTimeOut);
}

TEST_F(HandshakeTest, ClosingWindowOrLostPortEndsTheWaitAtOnce) {
    flags.Closing = true;
    EXPECT_EQ(WaitForReply(ctx), ReplyNone);
    EXPECT_EQ(clock.NowMs(), 0);
    flags.Closing = false;
    // Posted, so the port is lost while the wait is already pumping, and it ends before the first
    // tick.
    pump.Post([this] { link.LoseDevice("gone"); });
    EXPECT_EQ(WaitForReply(ctx), ReplyNone);
    EXPECT_LT(clock.NowMs(), 10);
}

namespace {
// One run of the four-row table, where the same index in masks, commands and waits forms a row.
struct AutomationCase {
    const char* name;
    std::string fileName;
    std::array<std::string, 4> masks;
    std::array<std::string, 4> commands;
    std::array<std::string, 4> waits;
    bool active;
    std::string written;
    // The chosen wait divided by 10, plus one: 500 gives 51, 30 gives 4 and 0 gives 1. With no
    // matching row a single tick still passes.
    std::int32_t ticks;
};
const std::array<std::string, 4> FixedMasks{"*.MWB", "*.HEX", "*.OBJ", "*.FTH"};
const std::array<std::string, 4> FixedCommands{"LOADB", "LOADH", "LOADH", "LOADF"};
const std::array<std::string, 4> FixedWaits{"500", "500", "500", "500"};
} // namespace

// A mask is matched by its ending, whatever the case, so "fth" works like "*.FTH", while "*.*" is
// no wildcard. When rows 1 and 4 both match, command and wait both come from row 4.
TEST_F(HandshakeTest, AutomationRowsChooseTheCommandAndTheWait) {
    const AutomationCase cases[] = {
        {"fth: row 4", "/src/prog.fth", FixedMasks, FixedCommands, FixedWaits, true, "LOADF\r", 51},
        {"later row wins",
         "/src/prog.fth",
         {"*.fth", "*.HEX", "*.OBJ", "*.FTH"},
         {"FIRST", "LOADH", "LOADH", "LOADF"},
         {"200", "500", "500", "30"},
         true,
         "LOADF\r",
         4},
        {"mask of three letters, any case",
         "/src/A.FtH",
         {"fth", "", "", ""},
         {"GO", "", "", ""},
         {"0", "0", "0", "0"},
         true,
         "GO\r",
         1},
        {"*.* matches nothing",
         "/src/a.txt",
         {"*.*", "", "", ""},
         {"X1", "", "", ""},
         FixedWaits,
         true,
         "",
         1},
        {"empty mask: a name without extension",
         "/src.d/Makefile",
         {"", "*.HEX", "*.OBJ", "*.FTH"},
         {"NOEXT", "LOADH", "LOADH", "LOADF"},
         {"90", "500", "500", "500"},
         true,
         "NOEXT\r",
         10},
        {"one-character command: not sent, its wait passes",
         "/src/p.fth",
         FixedMasks,
         {"LOADB", "LOADH", "LOADH", "L"},
         FixedWaits,
         true,
         "",
         51},
        {"automation off: nothing sent, one tick", "/src/p.fth", FixedMasks, FixedCommands, FixedWaits, false,
         "", 1},
        {"no current file", "", FixedMasks, FixedCommands, FixedWaits, true, "", 1},
    };
    for (const AutomationCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one fixture, so output of the previous case is cleared first.
        link.written.clear();
        host.pane = FakeRichPane{};
        host.currentFile = c.fileName;
        transfer.values.File = c.masks;
        transfer.values.Send = c.commands;
        transfer.values.Wait = c.waits;
        transfer.values.ActiveXfer = c.active;
        const std::int64_t before = clock.NowMs();
        EXPECT_TRUE(RunAutomation(ctx));
        EXPECT_EQ(link.written, c.written);
        EXPECT_EQ(clock.NowMs() - before, c.ticks * 10);
        // The log shows the command without its closing CR, and a command that was not sent leaves
        // no log.
        std::string logged =
            c.written.empty() ? "" : "\r\nSent to Target --- " + c.written.substr(0, c.written.size() - 1);
        EXPECT_EQ(host.pane.Text(), logged);
    }
}

TEST_F(HandshakeTest, AutomationNeedsAnOpenPortAndAWholeNumberWait) {
    link.open = false;
    // Set beforehand to show that neither a refused run nor one stopped by a bad number clears the
    // flag.
    flags.CancelRequested = true;
    host.currentFile = "/a/b.fth";
    EXPECT_FALSE(RunAutomation(ctx));
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"You need to open a com port first"});
    EXPECT_TRUE(flags.CancelRequested);
    EXPECT_EQ(pump.calls, 0u);

    link.open = true;
    // Letters O instead of zeros, in row 4, the one that "b.fth" selects.
    transfer.values.Wait[3] = "5OO";
    EXPECT_THROW(RunAutomation(ctx), ConversionError);
    EXPECT_EQ(link.written, ""); // stopped before the command went out
    EXPECT_TRUE(flags.CancelRequested);
}

TEST_F(HandshakeTest, EndOfLineDelayIsAPauseOnTheClockAndConvertsEachTime) {
    // The delay is still switched off here, so no time passes.
    EndOfLineDelay(ctx);
    EXPECT_EQ(clock.NowMs(), 0);
    transfer.values.chEolDel = true;
    transfer.values.EolDel = "40";
    EndOfLineDelay(ctx);
    EXPECT_EQ(clock.NowMs(), 40);
    // The 40 ms went by without a blocking sleep.
    EXPECT_EQ(clock.sleptMs, 0); // nothing blocked
    transfer.values.EolDel = "forty";
    EXPECT_THROW(EndOfLineDelay(ctx), ConversionError);
}

// The dot counts as part of the extension, so ".c" gives ".C" and ".forth" gives "RTH". A dot in a
// directory name does not start an extension.
TEST(AutomationFileType, LastThreeOfTheExtensionUpperCased) {
    EXPECT_EQ(AutomationFileType("C:\\src\\prog.fth"), "FTH");
    EXPECT_EQ(AutomationFileType("/src/prog.forth"), "RTH");
    EXPECT_EQ(AutomationFileType("/src/prog.c"), ".C");
    EXPECT_EQ(AutomationFileType("/src.v2/prog"), "");
    EXPECT_EQ(AutomationFileType(""), "");
}
