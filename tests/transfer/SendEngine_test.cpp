/*
 * Runs the send engine against a scripted board on a simulated link and clock, and checks the
 * bytes written, the result and the messages. A test fills the line list, gives the board its
 * answers and calls RunSendEngine, which returns when the run is over. An answer with \x06 lets
 * the next line go; one with \x05 names a word to fetch from the library, while the interrupted
 * list waits on the definition stack. Library, settings, pane and written bytes outlive a run, so
 * tests that run the engine more than once reset what they check again.
 */
#include "forth/SourceFile.h"
#include "support/ScriptedBoard.h"
#include "support/SendFixture.h"
#include "support/TempFolder.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"
#include "transfer/SendProgress.h"
#include "transfer/TextFileSend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <sys/stat.h>

namespace {

// The board attaches to the link of SendFixture. Base classes are constructed before members, so
// the link exists by the time board is initialised.
struct SendEngineTest : ::testing::Test, SendFixture {
    ScriptedBoard board{link};

    // A library file, loaded as the library directive would load it.
    void AddLibrary(const std::string& name, const std::vector<std::string>& lines, std::int32_t sid = 0) {
        // Both positions are taken before anything is appended, so they are the indexes the new
        // file and its first line are about to get. Moving them below the appends would index the
        // wrong lines.
        const auto file = static_cast<std::int32_t>(library.LoadedLibraries.size());
        const auto first = static_cast<std::int32_t>(library.LibraryLines.size());
        // The name with its time stamp is what the "Found in" message shows; the plain path below
        // is what results and progress hooks report.
        library.LoadedLibraries.push_back(name + "+2026-12-23 10:00:00");
        library.LibraryPaths.push_back(name);
        library.LibraryFirstLines.push_back(first);
        library.LibraryLines.Append(lines.begin(), lines.end());
        // Indexing comes last, since it works on lines that must already be in the library.
        IndexLines(library, wordTypes, file, first, sid, flags.CancelRequested, dialogs);
    }
    std::vector<std::string> Sent(std::size_t from = 0) const {
        return {board.lines.begin() + static_cast<std::ptrdiff_t>(from), board.lines.end()};
    }
    std::size_t Count(const std::string& text) const {
        std::string m = Messages();
        std::size_t n = 0;
        // The search goes on one character after each hit, so overlapping occurrences would count
        // separately.
        for (std::size_t at = m.find(text); at != std::string::npos; at = m.find(text, at + 1))
            ++n;
        return n;
    }
};

using Lines = std::vector<std::string>;

} // namespace

TEST(UnknownWordInReply, TextBetweenTheLastSpaceAndTheEnquiry) {
    // The word is cut out by position alone, whatever the message says: from the first \x05 back
    // to the nearest space. In "1 2 foo ?" that gives the question mark, not foo. An empty result
    // means that no word was found.
    const std::pair<std::string, std::string> cases[] = {
        {"ok foo\x05", "foo"},
        {"1 2 foo ?\x05", "?"},
        {"cube \x05", ""},              // a space right before the enquiry
        {"frob\x05", "frob"},           // no space: the walk stops at the start
        {"\x05", ""},                   // the enquiry first
        {"x \r\nbar\r\n\x05", "bar"},   // control characters at its ends dropped
        {"a one\x05 b two\x05", "one"}, // the first enquiry counts
        {"no enquiry here\x06", ""},
    };
    for (const auto& [reply, word] : cases)
        EXPECT_EQ(UnknownWordInReply(reply), word) << reply;
}

TEST_F(SendEngineTest, ThreeAcknowledgedLinesThenOneEndOfLoad) {
    SetLines({"1 .", "2 .", "3 ."});
    send.SendOrigin = {"/src/a.fth", 0};
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(link.written, "1 .\r2 .\r3 .\r;ss\r");
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_TRUE(r.anyLine);
    EXPECT_EQ(r.lastLine.file, "/src/a.fth");
    // Line numbers in results are zero-based offsets added to SendOrigin.line, so the third line
    // is 2. The closing ;ss does not count as a line.
    EXPECT_EQ(r.lastLine.line, 2);
    EXPECT_EQ(Count("\r ****\rProcessing complete ****"), 1u);
    EXPECT_TRUE(Styled("\r ****\rProcessing complete ****", Styles::Bold, Colours::Red));
    EXPECT_EQ(send.SendPos, send.SendEnd);
    EXPECT_EQ(host.terminalFocus, 1);
    EXPECT_EQ(host.gauge, (std::vector<std::int32_t>{0, 0, 0}));
}

// The board refuses cube on index 5. The search for a place to resume goes back to ": foo" on
// index 3, because the definition has to be compiled again from its start; the lines before it are
// not repeated.
TEST_F(SendEngineTest, FetchedDefinitionGoesFirstThenTheFileResumesAtItsDefinerLine) {
    board.checkWords = true;
    AddLibrary("/lib/maths.fth", {"\\ maths", ": cube dup dup", "  * * ;"});
    const Lines file{"1 2 +", "drop", "3 .", ": foo", "  dup", "  cube ;", "7 .", "8 ."};
    SetLines(file);
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    // Six lines up to the refused one, the two lines of cube without the comment line above them
    // in the library, then the file again from index 3.
    Lines expected(file.begin(), file.begin() + 6);
    expected.insert(expected.end(), {": cube dup dup", "  * * ;"});
    expected.insert(expected.end(), file.begin() + 3, file.end());
    expected.push_back(";ss");
    EXPECT_EQ(Sent(), expected);
    EXPECT_NE(Messages().find("\rSearching library for cube\rFound in /lib/maths.fth+2026-12-23 10:00:00\t"
                              "Stack Depth= 1"),
              std::string::npos)
        << Messages();
    // The word itself was written in bold, but each message also restyles the character before it.
    // The bold run therefore starts at the space before cube and loses its final e to the green
    // message that follows.
    EXPECT_TRUE(Styled(" cub", Styles::Bold, Colours::WindowText));
    EXPECT_TRUE(Styled("e\rFound in", Styles::None, Colours::Green));
    EXPECT_TRUE(Styled("Stack Depth= 1", Styles::None, Colours::Blue));
    EXPECT_EQ(send.StackDepth, 0);
}

// No line of this file opens a definition, so there is no nearer place to resume and "1 ." and "2
// ." go twice.
TEST_F(SendEngineTest, WithoutADefinerTheFileIsResentFromItsFirstLine) {
    board.checkWords = true;
    AddLibrary("/lib/m.fth", {": cube dup dup * * ;"});
    const Lines file{"1 .", "2 .", "3 cube .", "4 ."};
    SetLines(file);
    RunSendEngine(ctx);
    EXPECT_EQ(Sent(), (Lines{"1 .", "2 .", "3 cube .", ": cube dup dup * * ;", "1 .", "2 .", "3 cube .",
                             "4 .", ";ss"}));
}

// The refused line is not sent a second time, and the ": a ;" above it is not taken as the place
// to resume either.
TEST_F(SendEngineTest, AFailedDirectiveLineResumesAfterIt) {
    // A "// #" line with no known keyword goes out as an ordinary line; here the board
    // rejects it.
    board.rule = [](const std::string& line) -> std::optional<std::string> {
        // A rule that returns text replaces the board's usual answer; nullopt leaves that answer
        // as it is, and empty text means silence.
        if (line == "// #note sq") return std::string(" Undefined word sq\x05");
        return std::nullopt;
    };
    AddLibrary("/lib/m.fth", {": sq dup * ;"});
    SetLines({": a ;", "// #note sq", "5 sq ."});
    RunSendEngine(ctx);
    EXPECT_EQ(Sent(), (Lines{": a ;", "// #note sq", ": sq dup * ;", "5 sq .", ";ss"}));
}

// The file's line waits on level 1 while quad is sent. quad is refused for sq and waits on level
// 2. Once sq is accepted the levels are popped in reverse, so quad goes again before the file's
// line does.
TEST_F(SendEngineTest, DefinitionNeedingAnotherWordNestsTwoDeep) {
    board.checkWords = true;
    host.debug = true;
    AddLibrary("/lib/a.fth", {": quad sq sq ;"});
    AddLibrary("/lib/b.fth", {": sq dup * ;"});
    SetLines({"3 quad ."});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_EQ(Sent(),
              (Lines{"3 quad .", ": quad sq sq ;", ": sq dup * ;", ": quad sq sq ;", "3 quad .", ";ss"}));
    EXPECT_EQ(Count("Stack Depth= 1"), 1u);
    EXPECT_EQ(Count("Stack Depth= 2"), 1u);
    // Popped lines: one purple message showing the depth after the pop.
    EXPECT_TRUE(Styled("\r Sending Line[0] : quad sq sq ;  Stack(popped)=1", Styles::None, Colours::Purple));
    EXPECT_TRUE(Styled("\r Sending Line[0] 3 quad .  Stack(popped)=0", Styles::None, Colours::Purple));
}

TEST_F(SendEngineTest, DebugTraceOfAnOrdinaryLineIsThreeMessages) {
    host.debug = true;
    SetLines({"2 3 + ."});
    RunSendEngine(ctx);
    EXPECT_NE(Messages().find("\r Sending Line[0] 2 3 + .Stack=0\rType 1 Received [\x06]"), std::string::npos)
        << Messages();
    // Each focused message also restyles the one character before it.
    EXPECT_TRUE(Styled("\r Sending Line[0]", Styles::None, Colours::Green));
    // The line's closing dot is missing here because the green message after it has restyled that
    // character.
    EXPECT_TRUE(Styled(" 2 3 + ", Styles::None, Colours::WindowText));
    EXPECT_TRUE(Styled(".Stack=", Styles::None, Colours::Green));
    host.debug = false;
    // Without a fresh pane the trace of the first run would still be found by the checks below.
    host.pane = FakeRichPane{};
    SetLines({"1"});
    RunSendEngine(ctx);
    EXPECT_EQ(Messages().find("Sending Line"), std::string::npos);
    EXPECT_EQ(Messages().find("Received"), std::string::npos);
}

TEST_F(SendEngineTest, SidNumbersAreAnnouncedWhenTheyChange) {
    board.checkWords = true;
    // The file has number 0, so the 7 left over from before forces an announcement ahead of the
    // first line.
    forth.CurrentSid = 7; // announced by an earlier run
    AddLibrary("/lib/sid3.fth", {": tri 3 * ;"}, 3);
    SetLines({"1 .", "2 tri ."}, 0);
    RunSendEngine(ctx);
    // The number changes twice more: to 3 for the library definition and back to 0 when the file
    // resumes. "2 tri ." needs no announcement, since it follows a line with the same number.
    EXPECT_EQ(Sent(), (Lines{"0 SID !", "1 .", "2 tri .", "3 SID !", ": tri 3 * ;", "0 SID !", "1 .",
                             "2 tri .", ";ss"}));
    EXPECT_EQ(forth.CurrentSid, 0);
    EXPECT_EQ(Count("\rSending: 0 SID !\r"), 2u);
    EXPECT_EQ(Count("\rSending: 3 SID !\r"), 1u);

    forth.SidCommand = "set-sid";
    send.SendSid = 5;
    link.written.clear();
    SendSidPrefix(ctx);
    EXPECT_EQ(link.written, "5 set-sid\r");
    // The first call recorded 5 as the current number, so this one finds nothing to announce.
    SendSidPrefix(ctx); // unchanged: nothing
    EXPECT_EQ(link.written, "5 set-sid\r");
}

TEST_F(SendEngineTest, CancelDuringAWaitTakesEffectAtTheNextStep) {
    board.rule = [this](const std::string& line) -> std::optional<std::string> {
        // Posted rather than set at once, so that the flag changes while the engine is already
        // waiting for the answer to b.
        if (line == "b") pump.Post([this] { flags.CancelRequested = true; });
        return std::nullopt;
    };
    SetLines({"a", "b", "c", "d"});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(link.written, "a\rb\r;ss\r"); // the wait finished; the end text goes once
    EXPECT_EQ(r.outcome, SendOutcome::Cancelled);
    EXPECT_EQ(r.lastLine.line, 1);
    EXPECT_EQ(Count("\r ****Send Cancelled\r ****"), 1u);
    EXPECT_EQ(Count("\r ****\rProcessing stopped ****"), 1u); // not "complete" after a failure
    EXPECT_EQ(Count("Processing complete"), 0u);
}

TEST_F(SendEngineTest, ALineTheQueueCannotHoldFailsTheRunBeforeAnyOfItGoes) {
    // The \r needs a place in the queue too. A line of SerialQueueBytes - 1 characters fills it
    // exactly, and one character more is too long.
    const std::string fits(SerialQueueBytes - 1, 'x'), over(SerialQueueBytes, 'y');
    SetLines({fits, over, "z"});
    send.SendOrigin = {"/src/a.fth", 0};
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::Failed);
    // The result names the line that could not go, not the last one written.
    EXPECT_EQ(r.lastLine.line, 1);
    EXPECT_EQ(r.detail, "line too long (64000 characters, at most 63999)");
    EXPECT_EQ(link.written, fits + "\r;ss\r");
}

TEST_F(SendEngineTest, TimeOutEndsTheRunAfterOneSecond) {
    board.rule = [](const std::string& line) -> std::optional<std::string> {
        return line == "b" ? std::optional<std::string>("") : std::nullopt;
    };
    SetLines({"a", "b", "c"});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::TimeOut);
    EXPECT_EQ(link.written, "a\rb\r;ss\r");
    EXPECT_EQ(Count("\r ****Time out - no response from target\r ****"), 1u);
    // Simulated time: the run may not give up before the full second, and has to end soon after
    // it.
    EXPECT_GE(clock.NowMs(), 1000);
    EXPECT_LT(clock.NowMs(), 1100);
}

TEST_F(SendEngineTest, UnknownWordsTheLibraryLacksEndTheLoad) {
    // The first reply names a word that the empty library lacks. The second has a space right
    // before the enquiry, so no word can be read from it; both must end the same way.
    for (const std::string reply : {"Undefined word nope\x05", "oops \x05"}) {
        SCOPED_TRACE(reply);
        host.pane = FakeRichPane{};
        link.written.clear();
        board.script = {reply};
        board.rule = [](const std::string& line) {
            // ;ss gets no answer, so nothing is left over to be taken as a reply in the second
            // pass.
            return line == ";ss" ? std::optional<std::string>("") : std::nullopt;
        };
        SetLines({"x", "y"});
        SendResult r = RunSendEngine(ctx);
        EXPECT_EQ(r.outcome, SendOutcome::WordNotInLibrary);
        EXPECT_EQ(link.written, "x\r;ss\r");
        EXPECT_EQ(Count("\r ****   Word not in library - aborting\r ****"), 1u);
    }
}

TEST_F(SendEngineTest, FiftyOneNestedFetchesEndAtTheFiftyFirstPush) {
    // w0 needs w1, w1 needs w2, ...: every fetch is a new word and the stack fills.
    board.rule = [](const std::string& line) -> std::optional<std::string> {
        if (line == ";ss") return std::nullopt;
        // The number is read behind the w: "w0" gives 0, and ": w1 w2 ;" gives 1 from its fourth
        // character on. The answer then asks for the next word, w1 or w2.
        const int n = line[0] == ':' ? std::stoi(line.substr(3)) : std::stoi(line.substr(1));
        return "Undefined word w" + std::to_string(n + 1) + "\x05";
    };
    Lines lib;
    // One definition more than the stack has levels. w51 is therefore found in the library, and
    // the run ends for lack of a level, not for lack of the word.
    for (int n = 1; n <= StackCapacity + 1; ++n)
        lib.push_back(": w" + std::to_string(n) + " w" + std::to_string(n + 1) + " ;");
    AddLibrary("/lib/chain.fth", lib);
    SetLines({"w0"});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::StackFull);
    // w50 goes out on level 50 and is refused for w51; that fetch would need level 51.
    EXPECT_EQ(r.word, "w" + std::to_string(StackCapacity + 1));
    EXPECT_EQ(board.lines.size(), 1u + StackCapacity + 1); // the file's line, 50 definitions, the end
    EXPECT_EQ(Count("\r ****   Definition stack full - aborting\r ****"), 1u);
    EXPECT_EQ(send.StackDepth, 0);
}

TEST_F(SendEngineTest, AWordRefusedAgainAfterItsFetchEndsTheRun) {
    struct Case {
        const char* name;
        std::function<std::optional<std::string>(const std::string&)> rule;
        Lines library;
        Lines file;
        LineOrigin refused; // the line the board refused last
        // How many library searches the run may announce before it gives up.
        std::size_t fetches;
    };
    const Case cases[] = {
        // In the library, but the line fails for another reason every time.
        {"underflow",
         [](const std::string& l) -> std::optional<std::string> {
             // The text speaks of an underflow, but its last word is sq, so the engine fetches sq
             // as if it were undefined. The definition is accepted, the file restarts at "1 .",
             // and the second refusal of "sq ." ends the run.
             if (l == "sq .") return std::string("\r\nStack underflow sq\x05");
             return std::nullopt;
         },
         {": sq dup * ;"},
         {"1 .", "sq .", "2 ."},
         {"/src/a.fth", 11},
         1},
        // The definition refuses its own word: without the rule it would fill the stack. Its
        // own line may fetch once; refused again for the same word, it ends the run.
        {"self",
         [](const std::string& l) -> std::optional<std::string> {
             // Everything but the end text is refused for the same word. The file's line causes
             // the first fetch and the definition's own line the second; the third refusal stops
             // the run.
             if (l != ";ss") return std::string("Undefined word again\x05");
             return std::nullopt;
         },
         {": again again ;"},
         {"again"},
         {"/lib/w.fth", 0},
         2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host.pane = FakeRichPane{};
        board.lines.clear();
        for (int i = 0; i < 10; ++i)
            pump.ProcessOnce(); // the previous case's last answers
        // The leftover answers just pumped in must not be read as replies to this case's first
        // line.
        com.ReceiveBuffer.clear();
        board.rule = c.rule;
        // An empty library keeps the previous case's definitions from being found.
        library = Library{};
        AddLibrary("/lib/w.fth", c.library);
        SetLines(c.file);
        send.SendOrigin = {"/src/a.fth", 10};
        SendResult r = RunSendEngine(ctx);
        EXPECT_EQ(r.outcome, SendOutcome::RefusedAgain) << Messages();
        // The word stands between the colon and the next space: ": sq dup * ;" has that space at
        // index 4, which gives the two characters sq.
        EXPECT_EQ(r.word, c.library[0].substr(2, c.library[0].find(' ', 2) - 2));
        EXPECT_TRUE(r.anyLine);
        EXPECT_EQ(r.lastLine.file, c.refused.file);
        EXPECT_EQ(r.lastLine.line, c.refused.line);
        EXPECT_EQ(Count("Searching library for "), c.fetches); // then no more
        // The first case sends six lines and the second four, end text included; filling the stack
        // would take more than fifty.
        EXPECT_LT(board.lines.size(), 10u);
        EXPECT_EQ(Count("\r ****   Word still refused after loading - aborting\r ****"), 1u);
        EXPECT_TRUE(Styled("\r ****   Word still refused after loading - aborting\r ****", Styles::Bold,
                           Colours::Red));
        EXPECT_EQ(send.StackDepth, 0);
        EXPECT_EQ(send.SendPos, send.SendEnd);
    }
}

TEST_F(SendEngineTest, StepsThatFindNoLineActAsAnExhaustedList) {
    // A file that could not be opened: no lines, positions of an earlier fill.
    send.SendLines.clear();
    // These positions promise five lines while the list is empty, so the engine has to check
    // against the list itself.
    send.SendPos = 0;
    send.SendEnd = 5;
    SendResult r = RunSendEngine(ctx);
    EXPECT_FALSE(r.anyLine);
    EXPECT_EQ(link.written, ";ss\r");

    // A suspended list already at its end, over one with lines left.
    link.written.clear();
    SetLines({"top"});
    // Each level holds its next position and its end first. After "top", level 2 at 3 of 3 has
    // nothing to give and is dropped, then level 1 goes on at index 1 with b. Index 0 of the stack
    // is not used here.
    send.DefinitionStack[1] = {1, 2, 0, {"a", "b"}, {}};
    send.DefinitionStack[2] = {3, 3, 0, {"x", "y", "z"}, {}};
    send.StackDepth = 2;
    RunSendEngine(ctx);
    EXPECT_EQ(link.written, "top\rb\r;ss\r");
    EXPECT_EQ(send.StackDepth, 0);
}

TEST_F(SendEngineTest, AConversionErrorStopsTheRunWhereItStands) {
    board.rule = [this](const std::string& line) -> std::optional<std::string> {
        // The setting goes bad after the run has begun, while b is answered. b still gets its \r;
        // the error comes when the setting is next converted, before any of c is written.
        if (line == "b") transfer.values.EolChar = "six";
        return std::nullopt;
    };
    SetLines({"a", "b", "c"});
    EXPECT_THROW(RunSendEngine(ctx), ConversionError);
    // The exception leaves the engine without a result and without ;ss, so ending the load is up
    // to the caller.
    EXPECT_EQ(link.written, "a\rb\r");
    EXPECT_EQ(send.SendPos, 2);
}

TEST_F(SendEngineTest, PortLostUnderTheRunStopsWithoutWriting) {
    board.rule = [this](const std::string& line) -> std::optional<std::string> {
        if (line != "b") return std::nullopt;
        pump.Post([this] { link.LoseDevice("unplugged"); });
        // Silence, so that only the loss of the port can end this wait early.
        return std::string();
    };
    SetLines({"a", "b", "c"});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::PortLost);
    // Not even ;ss is tried on a lost port, unlike after a time-out or a cancel.
    EXPECT_EQ(link.written, "a\rb\r");
    EXPECT_EQ(send.SendPos, send.SendEnd);
    EXPECT_LT(clock.NowMs(), 100); // the wait for b ended with the port
}

TEST_F(SendEngineTest, FloodWithoutAReplyKeepsTheBufferBoundedAndTimesOut) {
    board.rule = [this](const std::string&) -> std::optional<std::string> {
        for (int i = 0; i < 2560; ++i)
            link.Receive(std::string(4096, 'z')); // 10 MB, never an ACK
        return std::string();
    };
    SetLines({"a"});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::TimeOut);
    // 10485760 characters arrive. The limit allows 2400 of them plus one received block of 4096,
    // which is 6496.
    EXPECT_LE(com.ReceiveBuffer.size(), 2400u + 4096u);
}

TEST_F(SendEngineTest, AnAcknowledgementAfterLongOutputStillCounts) {
    // A loop that prints far more than the buffer holds, and a long line echoed before its ACK.
    const std::string longLine = ": big " + std::string(2400, ' ') + " ;";
    board.rule = [&](const std::string& line) -> std::optional<std::string> {
        if (line == "spamq") {
            std::string out;
            for (int i = 0; i < 1000; ++i)
                out += std::to_string(i) + " ";
            // The numbers 0 to 999, each with a space, make 3890 characters, and the \x06 comes
            // behind them. Trimming the buffer must keep its newest end or this answer would be
            // lost.
            return out + " ok\x06";
        }
        if (line == longLine) return line + " ok\x06";
        return std::nullopt;
    };
    SetLines({": spamq 1000 0 do i . loop ;", "spamq", longLine, "1 ."});
    SendResult r = RunSendEngine(ctx);
    EXPECT_EQ(r.outcome, SendOutcome::Sent);
    EXPECT_EQ(Sent(), (Lines{": spamq 1000 0 do i . loop ;", "spamq", longLine, "1 .", ";ss"}));
    EXPECT_EQ(Count("Processing complete"), 1u);
}

TEST_F(SendEngineTest, ProgressHooksSeeEveryLineAndEveryFetch) {
    struct Recorder : FakeSendHost {
        // Written as depth:file:line, with the offset in the current list added to the list's
        // origin. This shows that the origin changes along with the list.
        void LineSent(const SendState& s, std::int32_t line) override {
            sent.push_back(std::to_string(s.StackDepth) + ":" + s.SendOrigin.file + ":" +
                           std::to_string(s.SendOrigin.line + line));
        }
        void FetchingWord(const std::string& word, std::int32_t depth) override {
            fetched.push_back(word + "@" + std::to_string(depth));
        }
        std::vector<std::string> sent, fetched;
    };
    Recorder recorder;
    // The recorder takes the place of the fixture's host, so it needs a context of its own over
    // the same library, port and flags, and a driver for that context.
    SendContext c{send, library, com, transfer, forth, wordTypes, flags, clock, recorder};
    ScriptedDriver driverOfC{c, pump};
    board.checkWords = true;
    AddLibrary("/lib/m.fth", {": sq dup * ;"});
    SetLines({"1 .", "2 sq ."});
    send.SendOrigin = {"/src/f.fth", 0};
    RunSendEngine(c);
    // Depth 0 is the level of the line that was refused: the hook is called before the list is
    // suspended.
    EXPECT_EQ(recorder.fetched, (std::vector<std::string>{"sq@0"}));
    // Two lines of the file, the definition and the two lines again; ;ss is not reported.
    ASSERT_EQ(recorder.sent.size(), 5u);
    EXPECT_EQ(recorder.sent[0], "0:/src/f.fth:0");
    EXPECT_EQ(recorder.sent[1], "0:/src/f.fth:1");
    EXPECT_EQ(recorder.sent[2], "1:/lib/m.fth:0"); // the definition, one level down
    EXPECT_EQ(recorder.sent[3], "0:/src/f.fth:0");
    EXPECT_EQ(recorder.sent[4], "0:/src/f.fth:1");
}

TEST_F(SendEngineTest, IncludesThatEndTheirListOrCannotBeReadGoOnWithTheSuspendedList) {
    TempFolder dir;
    dir.Write("part.fth", "p1\r\np2\r\n");
    // Includes are looked up in the folder of the current file, which itself need not exist.
    host.currentFile = dir.Path("main.fth");

    // An include on the last line: the included file, then the suspended list is exhausted.
    SetLines({"a", "// #include \"part.fth\""});
    EXPECT_EQ(RunSendEngine(ctx).outcome, SendOutcome::Sent);
    EXPECT_EQ(link.written, "a\rp1\rp2\r;ss\r");

    // A file that cannot be read leaves no lines under stale positions: the list goes on after
    // the include line, but the run does not count as sent and names the include line.
    mkfifo(dir.Path("fifo.fth").c_str(), 0644);
    std::filesystem::create_directory(dir.Path("folder.fth"));
    // The length is given because a string built from the bare literal would end at the zero byte.
    dir.Write("nul.fth", std::string("1 .\0\r\n", 6));
    dir.Write("big.fth", std::string(SourceFileLimit + 1, 'x'));
    for (const char* name : {"missing.fth", "fifo.fth", "folder.fth", "nul.fth", "big.fth"}) {
        SCOPED_TRACE(name);
        host.pane = FakeRichPane{};
        link.written.clear();
        // The second include can be read and must still work after the first has failed.
        SetLines({"a", "// #include \"" + std::string(name) + "\"", "b", "// #include \"part.fth\""});
        send.SendOrigin = {dir.Path("main.fth"), 0};
        SendResult r = RunSendEngine(ctx);
        EXPECT_EQ(r.outcome, SendOutcome::DirectiveFailed);
        EXPECT_EQ(link.written, "a\rb\rp1\rp2\r;ss\r");
        EXPECT_EQ(Count("Cant open file   "), 1u);
        EXPECT_EQ(Count("Processing stopped"), 1u);
        EXPECT_EQ(r.lastLine.file, dir.Path("main.fth"));
        EXPECT_EQ(r.lastLine.line, 1);
        // Only the beginning is compared, as the reason behind the colon depends on the kind of
        // file.
        EXPECT_EQ(r.detail.rfind("cannot read include " + dir.Path(name) + ": ", 0), 0u) << r.detail;
        EXPECT_EQ(OutcomeStatus(r.outcome), "Failed");
        EXPECT_EQ(WhereItFailed(r), dir.Path("main.fth") + ":2: " + r.detail);
    }
    // A file that includes itself fills the stack: the load ends, and the run is no success.
    dir.Write("self.fth", "s\r\n// #include \"self.fth\"\r\n");
    host.pane = FakeRichPane{};
    SetLines({"// #include \"self.fth\""});
    send.SendOrigin = {dir.Path("main.fth"), 0};
    SendResult full = RunSendEngine(ctx);
    // The failure belongs to the include that found no free level. It is therefore reported in
    // self.fth, not in main.fth where the chain began.
    EXPECT_EQ(full.outcome, SendOutcome::DirectiveFailed);
    EXPECT_EQ(Count("Definition stack full - aborting"), 1u);
    EXPECT_EQ(full.lastLine.file, dir.Path("self.fth"));
    EXPECT_EQ(full.detail, "definition stack full at this include");

    // The next run starts clean.
    SetLines({"a"});
    EXPECT_EQ(RunSendEngine(ctx).outcome, SendOutcome::Sent);

    // A send directive on the last line: its two writes, then nothing is left.
    link.written.clear();
    SetLines({"a", "// #send \"go\""});
    EXPECT_EQ(RunSendEngine(ctx).outcome, SendOutcome::Sent);
    // The text goes out with \r\n and is followed by a separate \x06 with \r\n; the directive line
    // itself is not sent.
    EXPECT_EQ(link.written, "a\rgo\r\n\x06\r\n;ss\r");
}
