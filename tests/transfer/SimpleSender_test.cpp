/*
 * Runs the simple sender against a fake board, clock and message pump, and checks the bytes sent,
 * the outcome and the log. SendFileSimple reads the current file, reports the line count through
 * one hook, then writes a line, waits for the answering character and reports the line through the
 * other hook. The fake link's onWrite callback plays the board: it answers within the write or
 * posts an event to the pump, which arrives while the sender waits. Time is the fake clock's, so
 * waits of six seconds cost no real time. The last test covers the progress text separately.
 */
#include "support/SendFixture.h"
#include "support/TempFolder.h"
#include "transfer/SimpleSender.h"

#include <gtest/gtest.h>

namespace {
// The simple sender on fakes: a board that answers each line with `answer` for the first
// `answered` lines, then stays silent.
struct Simple : ::testing::Test, SendFixture {
    TempFolder dir;
    int answered = 1 << 30;
    std::string answer = "\x06";
    int linesSeen = 0;
    std::vector<std::int32_t> progress;
    std::int32_t startedWith = -1;
    SimpleSendHooks hooks{[this](std::int32_t n) { startedWith = n; },
                          [this](std::int32_t i) { progress.push_back(i); }};

    void SetUp() override {
        link.onWrite = [this](const std::string& text) {
            // The closing character and its carriage return make two characters, and this size is
            // how the board tells them from a line. A test line of one character would therefore
            // get no answer.
            if (text.empty() || text.back() != '\r' || text.size() == 2) return; // closing character
            if (++linesSeen <= answered) link.Receive("ok " + answer);
        };
    }
    std::string File(const std::string& name, const std::string& content) {
        host.currentFile = dir.Write(name, content);
        return host.currentFile;
    }
    // The expected bytes for the file that Lines(n) builds: each CR LF in the file goes out as a
    // single CR.
    static std::string Written(int n) {
        std::string s;
        for (int i = 1; i <= n; ++i)
            s += "line" + std::to_string(i) + "\r";
        return s;
    }
    static std::string Lines(int n) {
        std::string s;
        for (int i = 1; i <= n; ++i)
            s += "line" + std::to_string(i) + "\r\n";
        return s;
    }
};
} // namespace

TEST_F(Simple, TenLinesAnsweredEndWithTheCompletionAndTheClosingCharacter) {
    File("ten.fth", Lines(10));
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_EQ(r.lastLine.line, 9);
    EXPECT_EQ(link.written, Written(10) + "\x06\r");
    EXPECT_EQ(startedWith, 10);
    EXPECT_EQ(progress.size(), 10u);
    EXPECT_EQ(progress.back(), 9);
    std::string text = host.pane.Text();
    const std::string done = "\r\nFile transfer complete, Sending \x06";
    ASSERT_TRUE(text.ends_with(done)) << text;
    // Steps from the end of the pane back to the start of the final message, then 2 on past its CR
    // LF, to look at the style of the "F" in "File".
    int at = host.pane.Length() - static_cast<int>(done.size()) + 2;
    EXPECT_EQ(host.pane.At(at), (FakeRichPane::Attr{Styles::Bold, Colours::Green}));
    EXPECT_NE(text.find("Sending File " + host.currentFile), std::string::npos);
}

TEST_F(Simple, SilentBoardAfterTheThirdLineTimesOutAndClosesTheTransfer) {
    File("f.fth", Lines(6));
    answered = 3;
    std::int64_t before = clock.NowMs();
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::TimeOut);
    // Lines count from 0, so 3 is the fourth line: it was written but not answered. The closing
    // character still follows it, so the board is not left in the middle of a transfer.
    EXPECT_EQ(r.lastLine.line, 3);
    EXPECT_EQ(link.written, "line1\rline2\rline3\rline4\r\x06\r");
    EXPECT_GE(clock.NowMs() - before, 6000);
    std::string text = host.pane.Text();
    EXPECT_TRUE(text.ends_with("\r\nTime out waiting for target Sending \x06")) << text;
    EXPECT_EQ(text.find("complete"), std::string::npos);
}

TEST_F(Simple, WithoutTheEndOfLineCharacterEveryLineWaitsItsFullTime) {
    File("f.fth", Lines(3));
    // With the option off there is no character to wait for, so each line runs into its time-out.
    // That is logged but does not stop the run, and no closing character is sent.
    transfer.values.chEolChar = false;
    std::int64_t before = clock.NowMs();
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_EQ(link.written, "line1\rline2\rline3\r");
    EXPECT_GE(clock.NowMs() - before, 3 * 6000);
    std::string text = host.pane.Text();
    std::size_t count = 0;
    for (std::size_t p = 0; (p = text.find("Time out waiting for target", p)) != std::string::npos; ++p)
        ++count;
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(text.find("complete"), std::string::npos);
}

TEST_F(Simple, CancelDuringTheSecondLineStopsAfterItsWait) {
    File("f.fth", Lines(5));
    link.onWrite = [this](const std::string& text) {
        if (text.size() <= 2) return;
        if (++linesSeen == 2) pump.Post([this] { flags.CancelRequested = true; });
        link.Receive("\x06");
    };
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::Cancelled);
    EXPECT_EQ(link.written, "line1\rline2\r\x06\r");
    EXPECT_TRUE(host.pane.Text().ends_with("\r\n Cancel received Sending \x06"));
}

TEST_F(Simple, AnAnswerThatArrivesBeforeTheTransmitterIsEmptyCounts) {
    File("f.fth", Lines(2));
    // Switches off the link's own transmitter-empty event so that the test can deliver it after
    // the answer. A sender that began listening only at that event would miss the answer and wait
    // six seconds.
    link.txEmptyEvents = false;
    link.onWrite = [this](const std::string&) {
        link.Receive("\x06");
        pump.Post([this] { com.TransmitterEmpty(); });
    };
    std::int64_t before = clock.NowMs();
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_LT(clock.NowMs() - before, 100);
    EXPECT_EQ(host.pane.Text().find("Time out"), std::string::npos);
}

TEST_F(Simple, ClosingTheWindowEndsTheWaitAtOnce) {
    File("f.fth", Lines(5));
    link.onWrite = [this](const std::string&) {
        if (++linesSeen == 1) link.Receive("\x06");
        if (linesSeen == 2)
            pump.Post([this] {
                // Closing is what cuts the wait short. A cancel alone lets the current line finish
                // its wait, and here the board stays silent.
                flags.Closing = true;
                flags.CancelRequested = true;
            });
    };
    std::int64_t before = clock.NowMs();
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_LT(clock.NowMs() - before, 100); // the silent board's six seconds are not waited for
    EXPECT_EQ(r.outcome, SendOutcome::Cancelled);
    EXPECT_EQ(link.written, "line1\rline2\r\x06\r");
}

TEST_F(Simple, CancelWithoutTheEndOfLineCharacterStillStops) {
    File("f.fth", Lines(5));
    transfer.values.chEolChar = false;
    link.onWrite = [this](const std::string& text) {
        if (++linesSeen == 1) pump.Post([this] { flags.CancelRequested = true; });
        (void)text;
    };
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::Cancelled);
    // No second line, and no closing character either, since that belongs to the end-of-line
    // option.
    EXPECT_EQ(link.written, "line1\r");
}

TEST_F(Simple, PortLostDuringAWaitEndsTheRunAtOnce) {
    File("f.fth", Lines(5));
    link.onWrite = [this](const std::string&) {
        if (++linesSeen == 2)
            pump.Post([this] { link.LoseDevice("COM1"); });
        else
            link.Receive("\x06");
    };
    std::int64_t before = clock.NowMs();
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::PortLost);
    // The second line, counted from 0, was the one in progress. The outcome is PortLost, not
    // TimeOut, because the wait ends before its six seconds are up.
    EXPECT_EQ(r.lastLine.line, 1);
    EXPECT_LT(clock.NowMs() - before, 6000);
}

TEST_F(Simple, BytesGoOutAsReadWhateverTheLineEnds) {
    // Only LF ends a line here, together with a CR directly before it. The lone CR after "ab"
    // stays inside its line, whereas LoadSendFile would split there.
    File("odd.txt", "ab\rc\xe9\xff\nlast\r\n\r\nend");
    transfer.values.chEolChar = false;
    SendFileSimple(ctx, hooks);
    EXPECT_EQ(link.written, "ab\rc\xe9\xff\rlast\r\rend\r");
}

TEST_F(Simple, EmptyFileSendsOnlyTheClosingCharacter) {
    File("empty.fth", "");
    SendResult r = SendFileSimple(ctx, hooks);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_EQ(startedWith, 0);
    EXPECT_EQ(link.written, "\x06\r");
}

TEST_F(Simple, NoFileOrAnUnreadableOneStopsWithAMessageAndSendsNothing) {
    host.currentFile = "";
    // The inner handler checks the text and throws again, so that EXPECT_THROW can still check the
    // type.
    EXPECT_THROW(
        try { SendFileSimple(ctx, hooks); } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), " ** no File selected to send **");
            throw;
        },
        std::runtime_error);
    for (std::string path :
         {dir.Path("missing.fth"), dir.Dir(), dir.Write("nul.fth", std::string("a\0b", 3))}) {
        host.currentFile = path;
        try {
            SendFileSimple(ctx, hooks);
            ADD_FAILURE() << path;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
        }
    }
    EXPECT_EQ(link.written, "");
    // The start hook was not called: the file is read and checked before a send is announced.
    EXPECT_EQ(startedWith, -1);
}

TEST_F(Simple, EndOfLineDelayPausesAfterEachLine) {
    File("f.fth", Lines(4));
    transfer.values.chEolDel = true;
    transfer.values.EolDel = "25";
    const std::int64_t before = clock.NowMs();
    SendFileSimple(ctx, hooks);
    // Four lines at 25 ms each make exactly 100 ms, so the answers themselves take no time on the
    // fake clock.
    EXPECT_EQ(clock.NowMs() - before, 100); // a pause on the clock, nothing blocked
    EXPECT_EQ(clock.sleptMs, 0);
    transfer.values.EolDel = "x25";
    EXPECT_THROW(SendFileSimple(ctx, hooks), ConversionError);
}

TEST(SendProgressTest, CountsTheFilesOwnLinesAndTellsTheState) {
    SendProgress p;
    p.Start("/src/blink.fth", 400);
    EXPECT_EQ(p.StatusText(), "Sending blink.fth 0/400");
    for (int i = 0; i < 120; ++i)
        p.FileLineSent(i);
    EXPECT_EQ(p.StatusText(), "Sending blink.fth 120/400");
    p.Fetching("PIN-HIGH", 2);
    EXPECT_EQ(p.StatusText(), "Fetching PIN-HIGH (depth 2)");
    // The argument is a line index, so 100 would mean 101 lines sent. The count keeps its highest
    // value, 120, and is capped at the total, which is why 5000 gives 400.
    p.FileLineSent(100); // resent after the fetch: no step back
    EXPECT_EQ(p.Sent(), 120);
    p.FileLineSent(5000);
    EXPECT_EQ(p.Sent(), 400);
    const std::vector<std::pair<SendOutcome, std::string>> ends = {
        {SendOutcome::Sent, "Sent"},           {SendOutcome::Cancelled, "Cancelled"},
        {SendOutcome::TimeOut, "Time-out"},    {SendOutcome::WordNotInLibrary, "Failed"},
        {SendOutcome::StackFull, "Failed"},    {SendOutcome::PortLost, "Failed"},
        {SendOutcome::RefusedAgain, "Failed"}, {SendOutcome::FileUnreadable, "Failed"},
        {SendOutcome::Failed, "Failed"},
    };
    for (const auto& [outcome, text] : ends) {
        p.Finish(outcome);
        EXPECT_FALSE(p.Running());
        EXPECT_EQ(p.StatusText(), text);
    }
    // The line index 6 is shown as 7, counted from 1 as editors do.
    EXPECT_EQ(FailureLine("/a/b.fth", 6, "no reply"), "/a/b.fth:7: no reply");
}
