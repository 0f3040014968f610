#include "support/ScriptedBoard.h"
#include "support/SendFixture.h"
#include "support/SendJobs.h"
#include "support/TempFolder.h"
#include "transfer/Directives.h"
#include "transfer/SendSession.h"
#include "transfer/SessionDriver.h"
#include "transfer/TextFileSend.h"

#include <gtest/gtest.h>

namespace {

// A send run by the program's driver on the fixture's fake clock and port.
struct SessionTest : ::testing::Test, SendFixture {
    ScriptedBoard board{link};
    SessionDriver sends{clock, com};
    std::optional<SendResult> result;
    bool done = false;

    bool Start(SendSession::Job job, const std::string& currentFile = "/src/main.fth") {
        SendEnvironment env{library, com, transfer, forth, wordTypes, clock, host, currentFile};
        done = false;
        result.reset();
        return sends.Run(std::make_unique<SendSession>(env, std::move(job)),
                         [this](const std::optional<SendResult>& r) {
                             result = r;
                             done = true;
                         });
    }
    void Finish() {
        for (int guard = 0; !done && guard < 100000; ++guard)
            pump.ProcessOnce();
        ASSERT_TRUE(done);
    }
    std::size_t Count(const std::string& text) const {
        std::size_t n = 0;
        for (std::size_t at = link.written.find(text); at != std::string::npos;
             at = link.written.find(text, at + 1))
            ++n;
        return n;
    }
    // Runs work after ms of simulated time, as a timer of the program would.
    std::unique_ptr<TickTimer> After(int ms, std::function<void()> work) {
        std::unique_ptr<TickTimer> t = clock.CreateTimer(ms);
        TickTimer* raw = t.get();
        t->OnTick([raw, work = std::move(work)] {
            raw->SetEnabled(false);
            work();
        });
        t->SetEnabled(true);
        return t;
    }
};

using Lines = std::vector<std::string>;

} // namespace

// A message box held open for two seconds runs events of its own: the answer that came in time
// inside it still counts as in time.
TEST_F(SessionTest, ADialogHeldOpenDuringAWaitDoesNotTurnAnAnswerInTimeIntoATimeOut) {
    board.rule = [](const std::string& line) -> std::optional<std::string> {
        if (line == "1 .") return std::string(); // answered below, 50 ms later
        return std::nullopt;
    };
    auto ack = After(50, [this] { link.Receive("ok\x06"); });
    auto dialog = After(20, [this] {
        bool open = true;
        auto closed = After(2000, [&open] { open = false; });
        while (open)
            pump.ProcessOnce(); // the box's own event loop
    });
    ASSERT_TRUE(Start(EngineJob({"1 .", "2 ."})));
    Finish();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
    EXPECT_EQ(link.written, "1 .\r2 .\r;ss\r");
    EXPECT_EQ(Messages().find("Time out"), std::string::npos) << Messages();
    EXPECT_GE(clock.NowMs(), 2000);
}

// The folder a send resolves its includes against is the one it started with, whatever file the
// program makes current meanwhile (the editor's Open, a file picked elsewhere).
TEST_F(SessionTest, TheCurrentFileChangedDuringASendLeavesItsIncludesWhereTheyWere) {
    TempFolder a, b;
    const std::string main = a.Write("main.fth", "1 .\r\n// #include \"part.fth\"\r\n");
    a.Write("part.fth", "from a\r\n");
    b.Write("part.fth", "from b\r\n");
    host.currentFile = main;
    board.rule = [&](const std::string& line) -> std::optional<std::string> {
        if (line == "1 .") host.currentFile = b.Path("other.fth");
        return std::nullopt;
    };
    ASSERT_TRUE(Start(FileJob(main), main));
    Finish();
    EXPECT_EQ(board.lines, (Lines{"LOADF", "1 .", "from a", ";ss"}));
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
}

// An error inside a send ends it as failed where it was, sends the end of the load once, and
// the next send starts from nothing of it.
TEST_F(SessionTest, AnErrorEndsTheSendAsFailedAndTheNextSendKnowsNothingOfIt) {
    SendSession::Job lines = EngineJob({"1 .", "// #include \"x.fth\" sid=abc", "2 ."});
    ASSERT_TRUE(Start([&lines](SendContext& c, SessionCore& io) {
        c.send.SendOrigin = LineOrigin{std::string("/src/bad.fth"), 0};
        return lines(c, io);
    }));
    Finish();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendOutcome::Failed);
    EXPECT_EQ(WhereItFailed(*result), "/src/bad.fth:2: 'abc' is not a valid integer value");
    EXPECT_EQ(link.written, "1 .\r;ss\r");
    EXPECT_EQ(host.terminalFocus, 1);

    link.written.clear();
    ASSERT_TRUE(Start(EngineJob({"3 ."})));
    Finish();
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
    EXPECT_EQ(link.written, "3 .\r;ss\r");
}

// A setting that is no number stops the send before its first line; the failure says why.
TEST_F(SessionTest, AnErrorBeforeTheFirstLineIsToldAsItIs) {
    transfer.values.Wait[3] = "5OO";
    ASSERT_TRUE(Start(FileJob("/src/main.fth")));
    Finish();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendOutcome::Failed);
    EXPECT_EQ(WhereItFailed(*result), "'5OO' is not a valid integer value");
    EXPECT_EQ(link.written, ";ss\r"); // nothing of the file; the load is ended once
}

// A send directive's pause is a deadline: at most a minute, and Cancel ends it at once.
TEST_F(SessionTest, AHugeDelayIsCutToAMinuteAndCancelEndsIt) {
    ASSERT_TRUE(Start(EngineJob({"// #send \"reset\" delay=1000000000", "1 ."})));
    auto cancel = After(500, [this] { sends.Cancel(); });
    Finish();
    EXPECT_LT(clock.NowMs(), 1000);
    EXPECT_EQ(result->outcome, SendOutcome::Cancelled);
    EXPECT_EQ(link.written.find("1 .\r"), std::string::npos);
    EXPECT_EQ(link.written.substr(0, 7), "reset\r\n");
    EXPECT_EQ(Count(";ss\r"), 1u);
    EXPECT_NE(Messages().find("delay=1000000000 is longer than 60000 ms; waiting 60000 ms"),
              std::string::npos);

    link.written.clear();
    ASSERT_TRUE(Start(EngineJob({"// #send \"reset\" delay=1000000000", "1 ."})));
    const std::int64_t start = clock.NowMs();
    std::int64_t ackAt = -1;
    auto boardSees = link.onWrite;
    link.onWrite = [&](const std::string& text) {
        if (text == "\x06\r\n") ackAt = clock.NowMs();
        boardSees(text);
    };
    Finish();
    EXPECT_EQ(ackAt - start, 60000);
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
}

// While the board takes its time, nothing of the program ticks: one deadline is set, and the
// answer ends the wait when it comes.
TEST_F(SessionTest, WaitingForASlowBoardWakesTheProgramOnlyForItsAnswer) {
    board.rule = [](const std::string&) { return std::optional<std::string>(""); };
    std::vector<std::unique_ptr<TickTimer>> answers;
    link.onWrite = [&](const std::string& text) {
        if (text.ends_with("\r") && text != ";ss\r")
            answers.push_back(After(50, [this] { link.Receive("\x06"); }));
    };
    ASSERT_TRUE(Start(EngineJob(Lines(20, "1 drop"))));
    const std::size_t before = pump.calls;
    Finish();
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
    EXPECT_EQ(clock.NowMs(), 20 * 50);
    // Per line: the transmitter event, the answer's timer and its receive event; a 10 ms tick
    // would have added five more.
    EXPECT_LE(pump.calls - before, 20u * 4u);
}

// Each answer moves the deadline on; the time-out still comes when the line's own time is up,
// neither earlier nor later.
TEST_F(SessionTest, ATimeOutComesAtTheLateLinesOwnDeadline) {
    board.rule = [](const std::string&) { return std::optional<std::string>(""); };
    std::vector<std::unique_ptr<TickTimer>> answers;
    link.onWrite = [&](const std::string& text) {
        if (text.ends_with("\r") && text != "late\r" && text != ";ss\r")
            answers.push_back(After(900, [this] { link.Receive("\x06"); }));
    };
    ASSERT_TRUE(Start(EngineJob({"a", "b", "c", "d", "late"})));
    Finish();
    EXPECT_EQ(result->outcome, SendOutcome::TimeOut);
    EXPECT_EQ(clock.NowMs(), 4 * 900 + 1000);
}

// A folder of library files loads in steps: the driver gets back to the event loop between
// them, so the windows go on answering, but not after every file of a large folder.
TEST_F(SessionTest, AFolderOfLibrariesLoadsInSteps) {
    TempFolder dir;
    const std::size_t files = 2 * LibDirStepFiles + 1;
    for (std::size_t i = 0; i < files; ++i)
        dir.Write("l" + std::to_string(1000 + i) + ".fth", ": w" + std::to_string(i) + " ;\r\n");
    const std::string main = dir.Write("main.fth", "// #libdir\r\n1 .\r\n");
    ASSERT_TRUE(Start(FileJob(main), main));
    std::vector<std::size_t> loaded;
    while (!done) {
        loaded.push_back(library.LoadedLibraries.size());
        pump.ProcessOnce();
    }
    EXPECT_EQ(library.LoadedLibraries.size(), files);
    // Simulated time stands still, so the steps are as long as their number of files allows.
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), LibDirStepFiles), loaded.end());
    EXPECT_NE(std::find(loaded.begin(), loaded.end(), 2 * LibDirStepFiles), loaded.end());
    for (std::size_t i = 1; i < loaded.size(); ++i)
        EXPECT_LE(loaded[i] - loaded[i - 1], LibDirStepFiles);
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
}

// Two boards, two sends at once: each has its own lines, answers and result.
TEST_F(SessionTest, TwoSessionsRunSideBySide) {
    FakeSerialLink link2{pump};
    link2.open = true;
    link2.number = 98;
    ScriptedBoard board2{link2};
    std::unique_ptr<TickTimer> timer2 = clock.CreateTimer(1000);
    ComPort com2{link2, dialogs, *timer2};
    SessionDriver sends2{clock, com2};
    board2.rule = [](const std::string& line) -> std::optional<std::string> {
        if (line == "y") return std::string(); // the second board stays silent on y
        return std::nullopt;
    };
    std::optional<SendResult> result2;
    SendEnvironment env2{library, com2, transfer, forth, wordTypes, clock, host, "/src/two.fth"};
    ASSERT_TRUE(Start(EngineJob({"a", "b", "c"})));
    ASSERT_TRUE(sends2.Run(std::make_unique<SendSession>(env2, EngineJob({"x", "y", "z"})),
                           [&](const std::optional<SendResult>& r) { result2 = r; }));
    Finish();
    while (!result2)
        pump.ProcessOnce();
    EXPECT_EQ(board.lines, (Lines{"a", "b", "c", ";ss"}));
    EXPECT_EQ(board2.lines, (Lines{"x", "y", ";ss"}));
    EXPECT_EQ(result->outcome, SendOutcome::Sent);
    EXPECT_EQ(result2->outcome, SendOutcome::TimeOut);
}

// One send at a time on a port: a second is refused while the first runs, and may start once it
// is over.
TEST_F(SessionTest, ASecondSendIsRefusedWhileOneRuns) {
    ASSERT_TRUE(Start(EngineJob({"a", "b"})));
    EXPECT_FALSE(Start(EngineJob({"other"})));
    Finish();
    EXPECT_EQ(board.lines, (Lines{"a", "b", ";ss"}));
    EXPECT_TRUE(Start(EngineJob({"c"})));
    Finish();
    EXPECT_EQ(board.lines.back(), ";ss");
    EXPECT_EQ(board.lines[3], "c");
}

// The definition stack's levels refer to the lines read once: a file that includes itself fills
// the stack without copying itself fifty times.
TEST_F(SessionTest, SuspendedLevelsShareTheLinesOfTheirFile) {
    TempFolder dir;
    const std::string self = dir.Write("self.fth", "1 drop\r\n// #include \"self.fth\"\r\n");
    host.currentFile = self;
    LoadSendFile(ctx, self, 0);
    const SharedLines first = send.SendLines;
    RunSendEngine(ctx);
    for (int level = 1; level <= StackCapacity; ++level)
        EXPECT_TRUE(send.DefinitionStack[static_cast<std::size_t>(level)].lines.SameAs(first)) << level;
}
