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

    // Whatever arrives within `span`.
    std::string ReadFor(std::chrono::milliseconds span) {
        const auto deadline = Clock::now() + span;
        while (ReadSome(deadline)) {
        }
        return std::exchange(pending_, {});
    }

    BoardProcess process;

private:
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
    EXPECT_EQ(board.ReadFor(150ms), ": sq d"); // no answer before the line ends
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

TEST(Kpboard, EndsCleanlyAndReapsItsForth) {
    struct Case {
        const char* how;
        const char* busyWith; // a line the Forth is still running at the end, or empty
        void (*end)(BoardRun&);
    } cases[] = {
        {"SIGTERM", "", [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
        {"end of stdin", "", [](BoardRun& b) { b.process.CloseStdin(); }},
        {"SIGTERM in an endless loop", ": spin begin again ; spin\r",
         [](BoardRun& b) { kill(b.process.Pid(), SIGTERM); }},
    };
    for (const Case& c : cases) {
        BoardRun board;
        pid_t pid = board.process.Pid();
        std::ifstream children("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
        pid_t forth = 0;
        ASSERT_TRUE(children >> forth) << "cannot see kpboard's child";
        if (*c.busyWith) {
            board.Write(c.busyWith);
            EXPECT_EQ(board.ReadFor(100ms), std::string(c.busyWith, std::strlen(c.busyWith) - 1) + " ")
                << "the echo, a blank and no answer";
        }

        c.end(board);
        EXPECT_EQ(board.process.WaitExit(10'000), 0) << c.how;
        errno = 0;
        EXPECT_EQ(kill(forth, 0), -1) << c.how << ": gforth is still there";
        EXPECT_EQ(errno, ESRCH) << c.how;
    }
}

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
