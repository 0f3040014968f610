#include "terminal/LineStamper.h"
#include "terminal/Scrollback.h"
#include "terminal/SessionLog.h"
#include "terminal/TermOptions.h"
#include "terminal/TypedHistory.h"

#include "platform/IniFile.h"
#include "support/FileBytes.h"
#include "support/TempFolder.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <future>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {
constexpr std::int64_t T0 = ((12 * 60 + 3) * 60 + 7) * 1000 + 250; // 12:03:07.250
}

TEST(SessionLog, EachLineHasItsTimeDirectionAndHandshakeNames) {
    TempFolder dir;
    const std::string path = dir.Path("logs/s.log"); // the folder is made
    SessionLog log;
    ASSERT_TRUE(log.Open(path));
    log.Sent("2 3 + .\r", T0);
    log.Received("2 3 + .", T0 + 5);
    log.Received(" 5  ok\x06\r", T0 + 12); // the line keeps the time it began
    log.Received("\n", T0 + 13);           // the LF of a CR LF split across two reads
    log.Received("foo ?\x05\r\n\r\n", T0 + 20);
    log.Sent("ab\b\x1b\r", T0 + 3600 * 1000);
    EXPECT_EQ(ReadBytes(path), "12:03:07.250 > 2 3 + .\n"
                               "12:03:07.255 < 2 3 + . 5  ok<ACK>\n"
                               "12:03:07.270 < foo ?<ENQ>\n"
                               "12:03:07.270 <\n"
                               "13:03:07.250 > ab<BS><ESC>\n");
    EXPECT_EQ(SessionLog::TimeOfDay(0), "00:00:00.000");
    EXPECT_EQ(SessionLog::TimeOfDay(24 * 3600 * 1000 - 1), "23:59:59.999");
    EXPECT_EQ(SessionLog::DefaultName(2026, 1, 2, 3, 4, 5), "kelpoterm-20260102-030405.log");
}

// What is on the disk at any moment is every finished line: a crash loses the one in progress.
TEST(SessionLog, FinishedLinesAreOnDiskAtOnceAndTheFileIsAppendedTo) {
    TempFolder dir;
    const std::string path = dir.Path("s.log");
    {
        SessionLog log;
        ASSERT_TRUE(log.Open(path));
        log.Received("first\r\nsecond, unfinis", T0);
        EXPECT_EQ(ReadBytes(path), "12:03:07.250 < first\n");
        log.Received("hed", T0 + 1);
        EXPECT_EQ(ReadBytes(path), "12:03:07.250 < first\n");
    } // closing writes the unfinished line
    EXPECT_EQ(ReadBytes(path), "12:03:07.250 < first\n12:03:07.250 < second, unfinished\n");
    SessionLog again;
    ASSERT_TRUE(again.Open(path));
    again.Sent("x\r", T0);
    again.Event("BREAK 250 ms", T0);
    again.Close();
    EXPECT_EQ(ReadBytes(path), "12:03:07.250 < first\n12:03:07.250 < second, unfinished\n"
                               "12:03:07.250 > x\n12:03:07.250 > <BREAK 250 ms>\n");
}

TEST(SessionLog, ABoardThatNeverEndsALineIsWrittenInPiecesAndAnUnwritableFileIsNamed) {
    TempFolder dir;
    const std::string path = dir.Path("s.log");
    SessionLog log;
    ASSERT_TRUE(log.Open(path));
    log.Received(std::string(SessionLog::LongestLine * 2 + 10, '*'), T0);
    const std::string written = ReadBytes(path);
    EXPECT_EQ(written.size(), 2 * (15 + SessionLog::LongestLine + 1));
    std::string problem;
    SessionLog bad;
    EXPECT_FALSE(bad.Open(dir.Path("s.log/inside"), &problem));
    EXPECT_NE(problem.find("s.log/inside"), std::string::npos) << problem;
    bad.Received("ignored\r", T0); // a closed log takes nothing, and nothing breaks
}

// A board flooding the line for days must not fill the disk: the file ends at its limit with a
// line that says why, and the owner is told once.
TEST(SessionLog, StopsAtItsSizeLimitSayingSoInTheFileAndOnce) {
    TempFolder dir;
    const std::string path = dir.Path("s.log");
    SessionLog log;
    log.SetLimit(400);
    ASSERT_TRUE(log.Open(path));
    EXPECT_EQ(log.TakeStopReason(), "");
    for (int i = 0; i < 40 && log.IsOpen(); ++i)
        log.Received("line " + std::to_string(i) + "\r\n", T0);
    EXPECT_FALSE(log.IsOpen());
    const std::string written = ReadBytes(path);
    EXPECT_LE(written.size(), 400u);
    EXPECT_TRUE(written.starts_with("12:03:07.250 < line 0\n12:03:07.250 < line 1\n")) << written;
    EXPECT_TRUE(
        written.ends_with("\n12:03:07.250 > <session log stopped: size limit of 400 bytes reached>\n"))
        << written;
    const std::string why = log.TakeStopReason();
    EXPECT_NE(why.find(path), std::string::npos) << why;
    EXPECT_NE(why.find("size limit of 400 bytes"), std::string::npos) << why;
    EXPECT_EQ(log.TakeStopReason(), "");
    log.Received("more\r", T0);
    EXPECT_EQ(ReadBytes(path), written);

    // A file at its limit already is refused at the open; a higher limit appends to it.
    std::string problem;
    EXPECT_FALSE(log.Open(path, &problem));
    EXPECT_NE(problem.find("has reached its size limit of 400 bytes"), std::string::npos) << problem;
    log.SetLimit(1u << 20);
    ASSERT_TRUE(log.Open(path));
    log.Sent("go\r", T0);
    EXPECT_EQ(ReadBytes(path), written + "12:03:07.250 > go\n");
    EXPECT_EQ(SessionLog::SizeText(100ull << 20), "100 MB");
    EXPECT_EQ(SessionLog::SizeText(3 << 10), "3 kB");
}

TEST(SessionLog, AFullDiskAndAFifoNobodyReadsAreToldNotHungOn) {
#ifdef _WIN32
    GTEST_SKIP() << "no /dev/full or FIFO here";
#else
    SessionLog log;
    ASSERT_TRUE(log.Open("/dev/full")); // every write fails as on a full disk
    log.Received("lost\r", T0);
    EXPECT_FALSE(log.IsOpen());
    const std::string why = log.TakeStopReason();
    EXPECT_NE(why.find("cannot write /dev/full: " + std::string(std::strerror(ENOSPC))), std::string::npos)
        << why;
    EXPECT_EQ(log.TakeStopReason(), "");
    log.Event("BREAK", T0); // closed: nothing happens

    TempFolder dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::string problem;
    EXPECT_FALSE(log.Open(fifo, &problem));
    EXPECT_NE(problem.find("nothing reads from it"), std::string::npos) << problem;
#endif
}

TEST(SessionLog, AFifoWhoseReaderStopsReadingStopsTheLogInsteadOfHoldingTheProgram) {
#ifdef _WIN32
    GTEST_SKIP() << "no FIFO here";
#else
    TempFolder dir;
    const std::string fifo = dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK); // there, but never reads
    ASSERT_GE(reader, 0);
    SessionLog log;
    ASSERT_TRUE(log.Open(fifo));
    auto fed = std::async(std::launch::async, [&] {
        const std::string line(100, 'x');
        for (int i = 0; i < 5000 && log.IsOpen(); ++i) // far more than a pipe holds
            log.Received(line + "\r", T0);
    });
    const bool returned = fed.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // A writer held in the write is let go, so that the test ends either way.
    char sink[65536];
    while (fed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        while (::read(reader, sink, sizeof sink) > 0) {
        }
    ::close(reader);
    EXPECT_TRUE(returned);
    EXPECT_FALSE(log.IsOpen());
    const std::string why = log.TakeStopReason();
    EXPECT_NE(why.find("what reads " + fifo + " does not keep up"), std::string::npos) << why;
#endif
}

TEST(LineStamper, EveryLineGetsTheTimeItBeganOnce) {
    LineStamper s;
    EXPECT_EQ(s.Stamp("ok\r", T0), "12:03:07.250 ok\r");
    EXPECT_EQ(s.Stamp("\nnext", T0 + 1), "\n12:03:07.251 next"); // CR LF split: one line end
    EXPECT_EQ(s.Stamp(" more\n\b", T0 + 2), " more\n\b");        // a backspace reaches back
    EXPECT_EQ(s.Stamp("x", T0 + 3), "12:03:07.253 x");
}

TEST(Scrollback, TheOldestLinesGoInBlocksBackToTheLimit) {
    const std::size_t limit = 100000, block = ScrollbackBlock(limit);
    EXPECT_GE(block, 1000u);
    EXPECT_EQ(ScrollbackExcess(limit, limit), 0u);
    EXPECT_EQ(ScrollbackExcess(limit + block, limit), 0u);
    EXPECT_EQ(ScrollbackExcess(limit + block + 1, limit), block + 1);
    EXPECT_EQ(ScrollbackExcess(10, 1000), 0u);
}

TEST(TypedHistory, WalksBackAndForthKeepsTheNewest500AndRoundTrips) {
    TypedHistory h;
    EXPECT_FALSE(h.Older());
    for (const char* line : {"1 2 3 .s", "", "words", "words", "see dup"})
        h.Add(line);
    EXPECT_EQ(h.Size(), 3u); // no empty line, no repeat of the newest
    EXPECT_EQ(h.Older(), "see dup");
    EXPECT_EQ(h.Older(), "words");
    EXPECT_EQ(h.Older(), "1 2 3 .s");
    EXPECT_FALSE(h.Older());
    EXPECT_EQ(h.Newer(), "words");
    EXPECT_EQ(h.Newer(), "see dup");
    EXPECT_EQ(h.Newer(), ""); // past the newest: the fresh prompt
    EXPECT_FALSE(h.Newer());
    h.Add("1 2 3 .s"); // a line sent again is the newest now
    EXPECT_EQ(h.Older(), "1 2 3 .s");

    TypedHistory big;
    for (int i = 0; i < 600; ++i)
        big.Add("line " + std::to_string(i));
    EXPECT_EQ(big.Size(), TypedHistory::Capacity);
    EXPECT_EQ(big.Lines().front(), "line 100");
    TypedHistory back = TypedHistory::Parse(big.Serialise());
    EXPECT_EQ(back.Lines(), big.Lines());
    EXPECT_EQ(TypedHistory::Parse("a\r\nb\r\n").Lines(), (std::deque<std::string>{"a", "b"}));
}

// The line at the board's prompt follows what is typed, and Enter keeps it.
TEST(TypedHistory, ThePromptLineFollowsTheTypedBytes) {
    struct Case {
        const char* typed;
        const char* atPrompt;
        std::deque<std::string> kept;
    } cases[] = {
        {"1 2 +", "1 2 +", {}},
        {"1 2 +\r", "", {"1 2 +"}},
        {"dupx\b\x7f .\r", "", {"du ."}}, // both rub-outs take a character
        {"\b\bok", "ok", {}},             // nothing to rub out: nothing happens
        {"words\x03see", "see", {}},      // Ctrl+C ends the line unsent
        {"a\tb\nc", "c", {"a\tb"}},       // a tab is part of the line; LF is Enter too
        {"x\r\r", "", {"x"}},             // an empty line is not kept
    };
    for (const Case& c : cases) {
        TypedHistory h;
        h.Typed(c.typed);
        EXPECT_EQ(h.AtPrompt(), c.atPrompt) << c.typed;
        EXPECT_EQ(h.Lines(), c.kept) << c.typed;
    }
    // Loading the stored lines leaves what stands at the prompt; a control key ends a walk.
    TypedHistory h;
    h.Typed("half");
    h.Load("one\ntwo\n");
    EXPECT_EQ(h.AtPrompt(), "half");
    EXPECT_EQ(h.Older(), "two");
    h.Typed("\x1b");
    EXPECT_EQ(h.Older(), "two");
}

TEST(TermOptions, ReadBackAsWrittenWithRangesKept) {
    TermOptions o;
    o.PortName = "COM99";
    o.PortDevice = "/dev/serial/by-id/usb-Board-if00";
    o.FontSize = 12;
    o.MessagesHeight = 90;
    o.ScrollbackLines = 250000;
    o.Timestamps = true;
    o.LogSession = true;
    o.LogFile = "/home/me/board.log";
    o.LogLimit = 2048ull << 20;
    IniFile ini = IniFile::Parse("[Window]\r\nFont=Courier\r\n");
    WriteTermOptions(ini, o);
    o.FontStored = true;
    EXPECT_EQ(ReadTermOptions(ini), o);
    EXPECT_FALSE(ReadTermOptions(IniFile{}).FontStored);
    TermOptions odd =
        ReadTermOptions(IniFile::Parse("[Term]\r\nScrollbackLines=5\r\n[Window]\r\nFontSize=900\r\n"));
    EXPECT_EQ(odd.ScrollbackLines, ScrollbackMin);
    EXPECT_EQ(odd.FontSize, 72);
    EXPECT_EQ(odd.LogLimit, SessionLog::DefaultLimit);
    EXPECT_EQ(ReadTermOptions(IniFile::Parse("[Term]\r\nLogLimitMB=0\r\n")).LogLimit, 1u << 20);
}
