// The simulated board end to end: kpboard runs as a child, the test is the host on the slave side
// of its pty. Every read is bounded in time, so a board that stays quiet fails a test instead of
// hanging it.
#include "support/BoardProcess.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <poll.h>
#include <stdexcept>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto Patience = 10s;
constexpr std::string_view Accepted = "\x06\r\n";

int MillisLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The host's end of one board's port.
class BoardRun {
public:
    explicit BoardRun(const std::vector<std::string>& options = {}) : process(options) { Open(); }
    ~BoardRun() { ClosePort(); }

    void Open() {
        port_ = open(process.Path().c_str(), O_RDWR | O_NOCTTY);
        if (port_ < 0) throw std::runtime_error("cannot open " + process.Path());
        termios tio{};
        tcgetattr(port_, &tio);
        cfmakeraw(&tio);
        tcsetattr(port_, TCSANOW, &tio);
    }
    void ClosePort() {
        if (port_ >= 0) close(port_);
        port_ = -1;
    }

    void Write(const std::string& bytes) {
        ASSERT_EQ(write(port_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }

    // Everything up to and including the first answer (ACK or ENQ, then CR LF); a failure and
    // what did arrive when none comes in time.
    std::string Reply() {
        const auto deadline = Clock::now() + Patience;
        for (;;) {
            std::size_t end = std::string::npos;
            for (const char* answer : {"\x06\r\n", "\x05\r\n"})
                if (auto at = pending_.find(answer); at != std::string::npos) end = std::min(end, at + 3);
            if (end != std::string::npos) {
                std::string got = pending_.substr(0, end);
                pending_.erase(0, end);
                return got;
            }
            if (!ReadSome(deadline)) {
                ADD_FAILURE() << "no answer in time; got: " << ::testing::PrintToString(pending_);
                return std::exchange(pending_, {});
            }
        }
    }
    std::string Send(const std::string& line) {
        Write(line + "\r");
        return Reply();
    }

    // Writes up to `total` bytes without waiting for the port, for at most `span` or until it
    // has taken nothing for 200 ms; how many it took.
    std::size_t WriteWhileTaken(std::size_t total, std::chrono::milliseconds span) {
        const int flags = fcntl(port_, F_GETFL);
        fcntl(port_, F_SETFL, flags | O_NONBLOCK);
        const std::string chunk(4096, ' ');
        std::size_t taken = 0;
        const auto deadline = Clock::now() + span;
        auto lastTaken = Clock::now();
        while (taken < total && Clock::now() < deadline && Clock::now() - lastTaken < 200ms) {
            ssize_t n = write(port_, chunk.data(), std::min(chunk.size(), total - taken));
            if (n > 0) {
                taken += static_cast<std::size_t>(n);
                lastTaken = Clock::now();
            } else {
                std::this_thread::sleep_for(5ms);
            }
        }
        fcntl(port_, F_SETFL, flags);
        return taken;
    }

    // Everything through `text`, or through at least `count` bytes; a failure and what did arrive
    // when that does not come in time.
    std::string ReadThrough(std::string_view text) {
        return ReadUntil(
            [&] { return pending_.find(text) == std::string::npos ? 0 : pending_.find(text) + text.size(); });
    }
    std::string ReadAtLeast(std::size_t count) {
        return ReadUntil([&] { return pending_.size() >= count ? pending_.size() : 0; });
    }

    // Whatever arrives within `span`.
    std::string ReadFor(std::chrono::milliseconds span) {
        const auto deadline = Clock::now() + span;
        while (ReadSome(deadline)) {
        }
        return std::exchange(pending_, {});
    }

    BoardProcess process;

private:
    template <class End> std::string ReadUntil(End end) {
        const auto deadline = Clock::now() + Patience;
        while (end() == 0)
            if (!ReadSome(deadline)) {
                ADD_FAILURE() << "not in time; got: " << ::testing::PrintToString(pending_.substr(0, 200));
                return std::exchange(pending_, {});
            }
        std::string got = pending_.substr(0, end());
        pending_.erase(0, got.size());
        return got;
    }

    bool ReadSome(Clock::time_point deadline) {
        pollfd p{port_, POLLIN, 0};
        if (poll(&p, 1, MillisLeft(deadline)) <= 0) return false;
        char buffer[4096];
        ssize_t n = read(port_, buffer, sizeof buffer);
        if (n <= 0) return false;
        pending_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }

    int port_ = -1;
    std::string pending_;
};

// The host's reading of a refusal: the word after the last blank before the ENQ.
std::string RefusedWord(const std::string& reply) {
    if (!reply.ends_with("\x05\r\n")) return "<no ENQ>";
    std::string text = reply.substr(0, reply.size() - 3);
    return text.substr(text.rfind(' ') + 1);
}

TEST(Kpboard, AnswersOnTheLineItWasGiven) {
    struct Case {
        const char* line;
        const char* answer;
    } cases[] = {
        {": sq", ": sq \x06\r\n"}, // a definition over several lines, each accepted
        {"dup *", "dup * \x06\r\n"},
        {";", "; \x06\r\n"},
        {"7 sq .", "7 sq . 49 \x06\r\n"},
        {"", " \x06\r\n"},
        {"cr 1 . cr 2 .", "cr 1 . cr 2 . \r\n1 \r\n2 \x06\r\n"}, // LF printed goes out as CR LF
        {"foo", "foo Undefined word foo\x05\r\n"},
        {"1 2 foo", "1 2 foo Undefined word foo\x05\r\n"},
        {"7 . bye", "7 . bye 7 Forth restarted \x05\r\n"}, // the Forth ends and comes back fresh
        {"sq", "sq Undefined word sq\x05\r\n"},
    };
    BoardRun board;
    for (const Case& c : cases)
        EXPECT_EQ(board.Send(c.line), c.answer) << c.line;
}

TEST(Kpboard, RefusedLineNamesTheWordBeforeEnqAndTheForthRecovers) {
    struct Case {
        std::vector<std::string> lines; // all but the last are accepted
        const char* word;
    } cases[] = {
        {{"2 3 + foo"}, "foo"},
        {{": half bar ;"}, "bar"},        // fails while compiling
        {{": half", "dup nope"}, "nope"}, // fails in a definition begun on an earlier line
        {{"1 0 /"}, "/"},
        {{": deep 1 0 / ;", "5 deep"}, "deep"}, // fails inside a word: the word the line ran
        {{"bye"}, ""},                          // the Forth ended; it comes back fresh, with nothing to name
    };
    BoardRun board;
    for (const Case& c : cases) {
        for (std::size_t i = 0; i + 1 < c.lines.size(); ++i)
            EXPECT_TRUE(board.Send(c.lines[i]).ends_with(Accepted)) << c.lines[i];
        std::string reply = board.Send(c.lines.back());
        EXPECT_EQ(RefusedWord(reply), c.word) << ::testing::PrintToString(reply);
        // Interpreting again, with the stacks emptied as after an abort.
        EXPECT_EQ(board.Send("depth ."), "depth . 0 \x06\r\n") << c.lines.back();
    }
}

TEST(Kpboard, CrLfAndCrLfEachEndOneLine) {
    BoardRun board;
    board.Write("1 .\r\n2 .\n3 .\r");
    std::string got;
    for (int i = 0; i < 3; ++i)
        got += board.Reply();
    got += board.Send("4 .");
    EXPECT_EQ(got, "1 . 1 \x06\r\n"
                   "2 . 2 \x06\r\n"
                   "3 . 3 \x06\r\n"
                   "4 . 4 \x06\r\n");
}

TEST(Kpboard, LineSplitAcrossWritesIsEchoedAsItComes) {
    BoardRun board;
    board.Write(": sq d");
    EXPECT_EQ(board.ReadThrough(": sq d"), ": sq d");
    EXPECT_EQ(board.ReadFor(100ms), ""); // no answer before the line ends
    board.Write("up *x\b ;\r");
    EXPECT_EQ(board.Reply(), "up *x\b \b ; \x06\r\n"); // a backspace rubs out
    EXPECT_EQ(board.Send("3 sq ."), "3 sq . 9 \x06\r\n");
}

TEST(Kpboard, LineOfSixteenKilobytes) {
    const std::size_t capacity = 16384;
    std::string line;
    while (line.size() + 7 + 4 <= capacity)
        line += "1 drop ";
    line.append(capacity - 4 - line.size(), ' ');
    line += "42 .";
    ASSERT_EQ(line.size(), capacity);
    BoardRun board;
    // What lies beyond the line's capacity is dropped unechoed, like a full input buffer.
    EXPECT_EQ(board.Send(line + " 99 ."), line + " 42 \x06\r\n");
    EXPECT_EQ(board.Send("depth ."), "depth . 0 \x06\r\n");
}

TEST(Kpboard, WorkbenchLinesAndTheSidVariable) {
    BoardRun board;
    for (const char* command : {"LOADF", "LOADB", "LOADH", ";ss"})
        EXPECT_EQ(board.Send(command), std::string(command) + " \x06\r\n");
    EXPECT_EQ(board.Send("3 SID !"), "3 SID ! \x06\r\n");
    EXPECT_EQ(board.Send("SID @ ."), "SID @ . 3 \x06\r\n");
}

TEST(Kpboard, CommentLinesAreAccepted) {
    BoardRun board;
    // As a load sends them: a library's comments and its directive lines.
    for (const char* line :
         {"// a comment", "// #library \"core.fth\" sid=2", "//----", "   // indented", "//"})
        EXPECT_EQ(board.Send(line), std::string(line) + " \x06\r\n");
    // Inside a definition, and after code on a line.
    EXPECT_TRUE(board.Send(": two // the number two").ends_with(Accepted));
    EXPECT_TRUE(board.Send("// nothing ; here").ends_with(Accepted));
    EXPECT_TRUE(board.Send("2 ;").ends_with(Accepted));
    EXPECT_EQ(board.Send("two . // 3 ."), "two . // 3 . 2 \x06\r\n");
}

TEST(Kpboard, AcknowledgeLineOfTheSendDirectiveIsTakenSilently) {
    BoardRun board;
    // The directive's text, then its acknowledge line, neither waited on by the host.
    board.Write("1 .\r\n\x06\r\n");
    EXPECT_EQ(board.Reply(), "1 . 1 \x06\r\n");
    EXPECT_EQ(board.ReadFor(200ms), "");
    EXPECT_EQ(board.Send("2 ."), "2 . 2 \x06\r\n");
    // With CR alone, and while the Forth is busy with the line before.
    board.Write("3 .\r\x06\r4 .\r");
    EXPECT_EQ(board.Reply(), "3 . 3 \x06\r\n");
    EXPECT_EQ(board.Reply(), "4 . 4 \x06\r\n");
}

TEST(Kpboard, GoesSilentAfterNLinesAndRecordsEveryByte) {
    auto record = std::filesystem::temp_directory_path() / ("kpboard-record-" + std::to_string(getpid()));
    std::filesystem::remove(record);
    {
        BoardRun board({"--silent-after", "2", "--record", record.string()});
        EXPECT_EQ(board.Send("1 ."), "1 . 1 \x06\r\n");
        EXPECT_EQ(board.Send("2 ."), "2 . 2 \x06\r\n");
        board.Write("3 .\r4 .\r");
        EXPECT_EQ(board.ReadFor(300ms), "");

        // Read while the board runs: it writes each byte as it arrives.
        const std::string sent = "1 .\r2 .\r3 .\r4 .\r";
        std::string recorded;
        for (auto deadline = Clock::now() + Patience;
             recorded.size() < sent.size() && Clock::now() < deadline;) {
            std::ifstream file(record, std::ios::binary);
            recorded.assign(std::istreambuf_iterator<char>(file), {});
            if (recorded.size() < sent.size()) std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(recorded, sent);
    }
    std::filesystem::remove(record);
}

TEST(Kpboard, DelayHoldsEachLineBack) {
    BoardRun board({"--delay", "200"});
    auto start = Clock::now();
    EXPECT_EQ(board.Send("1 ."), "1 . 1 \x06\r\n");
    EXPECT_GE(Clock::now() - start, 200ms);
}

TEST(Kpboard, HostMayCloseAndReopenThePort) {
    BoardRun board;
    EXPECT_EQ(board.Send("1 ."), "1 . 1 \x06\r\n");
    board.Write("5 .\r"); // and leave before the answer
    board.ClosePort();
    board.Open();
    EXPECT_EQ(board.Reply(), "5 . 5 \x06\r\n");
    EXPECT_EQ(board.Send("6 ."), "6 . 6 \x06\r\n");
}

// A process that has ended: gone, or a zombie nobody has reaped yet.
bool Ended(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    auto close = text.rfind(')');
    return text.empty() || (close != std::string::npos && text.substr(close + 2, 1) == "Z");
}

std::vector<pid_t> Children(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    std::vector<pid_t> children;
    for (pid_t child; file >> child;)
        children.push_back(child);
    return children;
}

TEST(Kpboard, EndsCleanlyAndReapsItsForth) {
    struct Case {
        const char* how;
        const char* busyWith; // a line the Forth is still running at the end, or empty
        bool prints;          // that line prints without end
        void (*end)(BoardRun&);
    } cases[] = {
        {"SIGTERM", "", false, [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
        {"end of stdin", "", false, [](BoardRun& b) { b.process.CloseStdin(); }},
        {"SIGTERM in an endless loop", ": spin begin again ; spin\r", false,
         [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
        {"SIGTERM waiting in key", "key\r", false, [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
        {"SIGTERM in system", "s\" sleep 60\" system\r", false,
         [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
        {"SIGTERM with output nobody reads", ": spew begin 12345 . again ; spew\r", true,
         [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
    };
    for (const Case& c : cases) {
        BoardRun board;
        std::vector<pid_t> forth = Children(board.process.Pid());
        ASSERT_EQ(forth.size(), 1u) << "cannot see kpboard's child";
        if (*c.busyWith) {
            board.Write(c.busyWith);
            const std::string echo = std::string(c.busyWith, std::strlen(c.busyWith) - 1) + " ";
            EXPECT_EQ(board.ReadThrough(echo), echo);
            if (c.prints)
                EXPECT_EQ(board.ReadThrough("12345 "), "12345 ");
            else
                EXPECT_EQ(board.ReadFor(100ms), "") << "no answer";
            for (pid_t p : Children(forth[0])) // what system started
                forth.push_back(p);
        }

        c.end(board);
        EXPECT_EQ(board.process.WaitExit(10'000), 0) << c.how;
        for (pid_t p : forth)
            EXPECT_TRUE(Ended(p)) << c.how << ": process " << p << " is still there";
    }
}

TEST(Kpboard, KeyAndAcceptReadTheHostsNextBytes) {
    BoardRun board;
    board.Write("key .\r");
    EXPECT_EQ(board.ReadThrough("key . "), "key . ");
    EXPECT_EQ(board.ReadFor(100ms), ""); // waiting for the host
    board.Write("A");
    EXPECT_EQ(board.Reply(), "65 \x06\r\n");
    // Unechoed; the LF of the line's CR LF is no key, the one of a CR that went to key neither.
    board.Write("key . key .\r\nB\r\n");
    EXPECT_EQ(board.Reply(), "key . key . 66 13 \x06\r\n");
    EXPECT_EQ(board.Send("key? ."), "key? . 0 \x06\r\n");
    // accept echoes and edits as it reads.
    board.Write("pad 20 accept pad swap type\r");
    EXPECT_EQ(board.ReadThrough("type "), "pad 20 accept pad swap type ");
    board.Write("hel\x7fllo\r\n");
    EXPECT_EQ(board.Reply(), "hel\b \bllo hello\x06\r\n");
    EXPECT_EQ(board.Send("depth ."), "depth . 0 \x06\r\n");
}

TEST(Kpboard, KeyQuerySeesBytesThatCameDuringTheLine) {
    BoardRun board({"--delay", "150"}); // the Z arrives before the line runs
    board.Write("key? . key .\rZ");
    EXPECT_EQ(board.Reply(), "key? . key . -1 90 \x06\r\n");
}

// A ^C stops what runs as a board's Forth does, wherever the line is: in an endless loop, in a
// key that waits, or before a delayed line began; at the prompt it drops what was typed. Bytes
// that came before it wait for the next line; the Forth goes on as after any refused line.
TEST(Kpboard, ControlCInterruptsTheRunningLine) {
    struct Case {
        std::vector<std::string> options;
        std::string run;    // written, then a ^C once its echo is back
        std::string queued; // written just before the ^C
        std::string reply;  // what follows the echo
    } cases[] = {
        {{}, ": spin begin again ; spin", "7 .\r", "User interrupt spin\x05\r\n"},
        {{}, "key .", "", "User interrupt key\x05\r\n"},
        {{"--delay", "600"}, "1 .", "7 .\r", "User interrupt \x05\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        BoardRun board(c.options);
        board.Write(c.run + "\r");
        EXPECT_EQ(board.ReadThrough(c.run + " "), c.run + " ");
        board.Write(c.queued + "\x03");
        EXPECT_EQ(board.Reply(), c.reply);
        if (!c.queued.empty()) {
            EXPECT_EQ(board.Reply(), "7 . 7 \x06\r\n"); // in its turn
        }
        EXPECT_EQ(board.Send("depth ."), "depth . 0 \x06\r\n");
    }
    BoardRun board;
    board.Write("12");
    EXPECT_EQ(board.ReadThrough("12"), "12");
    EXPECT_EQ(board.Send("\x03"
                         "3 ."),
              "3 . 3 \x06\r\n");
}

long RssKilobytes(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:")) return std::stol(line.substr(6));
    return -1;
}

TEST(Kpboard, EndlessOutputWaitsForASlowReader) {
    BoardRun board;
    board.Write(": spew begin 12345 . again ; spew\r");
    ASSERT_GT(board.ReadAtLeast(100'000).size(), 0u);
    // Nobody reads for a second: unbounded, the board would hold megabytes by then.
    const long before = RssKilobytes(board.process.Pid());
    std::this_thread::sleep_for(1s);
    const long after = RssKilobytes(board.process.Pid());
    EXPECT_LT(after - before, 8 * 1024) << before << " kB, then " << after << " kB";
    // And then it goes on where it was.
    EXPECT_NE(board.ReadAtLeast(100'000).find("12345 12345 "), std::string::npos);
}

TEST(Kpboard, HostBytesWaitInThePortWhileTheForthIsBusy) {
    BoardRun board;
    board.Write(": spin begin again ; spin\r");
    ASSERT_EQ(board.ReadThrough("; spin "), ": spin begin again ; spin ");
    // Unbounded, the board would take all 8 MB into memory.
    const std::size_t taken = board.WriteWhileTaken(8 << 20, 2s);
    EXPECT_LT(taken, 1u << 20);
    EXPECT_GT(taken, 0u);
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
