// What a kpsend run reports against what reached the simulated board: every directive acts
// wherever it stands, every failure fails the run and names its line, and the loading end string
// goes out once. Each case checks the exit status, the "path:line: reason" line and the board's
// record byte for byte.
#include "support/BoardProcess.h"
#include "support/FileBytes.h"
#include "support/KpsendProcess.h"
#include "support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The record once the board has stopped adding to it.
std::string Settled(const std::string& path) {
    // quiet counts the reads in a row that found no change, and any change sets it back to 0. Ten
    // of them, about 100 ms of silence, end the wait. After 300 reads, about 3 seconds, the latest
    // content is returned even if the record is still growing.
    std::string last = ReadBytes(path);
    for (int quiet = 0, i = 0; quiet < 10 && i < 300; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::string now = ReadBytes(path);
        quiet = now == last ? quiet + 1 : 0;
        last = std::move(now);
    }
    return last;
}

// Counts occurrences that do not overlap, since each search resumes behind the last hit. The part
// must not be empty: an empty one would match at the same place again and the loop would not end.
std::size_t Count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

// Prints control characters as escapes, so that the CR and ACK bytes of a record can be read in a
// failure message.
std::string Shown(const std::string& bytes) {
    return ::testing::PrintToString(bytes);
}

// GoogleTest builds a new fixture object for each test, so each starts with its own folder, record
// and board. The order of the members matters: recordPath is made from dir, and board, declared
// last, is destroyed first.
struct KpsendOutcome : ::testing::Test {
    TempFolder dir;
    std::string recordPath = dir.Path("record");
    std::unique_ptr<BoardProcess> board;

    void SetUp() override { StartBoard(); }
    void StartBoard(std::vector<std::string> options = {}) {
        options.insert(options.end(), {"--record", recordPath, "--no-stdin"});
        // The new board is constructed before the assignment releases the old one. Callers that
        // restart it therefore reset board first, or two processes would briefly share one record.
        board = std::make_unique<BoardProcess>(options);
    }
    std::vector<std::string> Args(std::vector<std::string> files) const {
        // Takes the port path from the board running now, so arguments built before a restart
        // belong to the earlier board and have to be built again.
        std::vector<std::string> args{"--port", board->Path(), "--settings", dir.Dir()};
        args.insert(args.end(), files.begin(), files.end());
        return args;
    }
    SendRun Send(const std::vector<std::string>& files) { return Kpsend(dir, Args(files)); }
    std::string Record() { return Settled(recordPath); }
    // Each case of a table starts on an empty record and a Forth that knows none of its words.
    void Fresh() {
        // The board is stopped before its record is removed, so nothing more can be written to the
        // old file, and the new process starts without any words defined by the last case.
        board.reset();
        fs::remove(recordPath);
        StartBoard();
    }
};

const std::string CoreLibrary = ": dbl 2 * ;\r\n";

// The library directive itself reaches the board as a comment line, while the send directive is
// replaced by its text, followed by an ACK and a line end. If the answer to "decimal" were still
// outstanding when the next line went, it would be taken for that line's answer and the request
// for dbl would be put down to the wrong line. 3 dbl gives 6.
TEST_F(KpsendOutcome, TheSendDirectivesTextIsAnsweredBeforeTheNextLineGoes) {
    dir.Write("lib/core.fth", CoreLibrary);
    const std::string main = dir.Write(
        "main.fth", "// #library \"lib/core.fth\"\r\n// #send \"decimal\"\r\n: six 3 dbl ;\r\nsix .\r\n");
    std::vector<std::string> args = Args({main});
    args.insert(args.begin(), "--debug"); // shows the board's answers
    SendRun r = Kpsend(dir, args);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The answer to ": six 3 dbl ;" is the one that asks for dbl.
    EXPECT_EQ(Record(), "LOADF\r// #library \"lib/core.fth\"\rdecimal\r\n\x06\r\n: six 3 dbl ;\r"
                        ": dbl 2 * ;\r: six 3 dbl ;\rsix .\r;ss\r");
    EXPECT_NE(r.out.find("six . 6 "), std::string::npos) << r.out;
}

TEST_F(KpsendOutcome, ASendDirectiveWhoseTextTheBoardRefusesFailsTheRun) {
    const std::string main = dir.Write("main.fth", "1 drop\r\n// #send \"nosuchword\"\r\n2 drop\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(main + ":2: the board refused the send directive's text: nosuchword"),
              std::string::npos)
        << r.err;
    // The ACK that follows an accepted directive text is absent here. The load is closed straight
    // after the refused text, and "2 drop" is not sent.
    EXPECT_EQ(Record(), "LOADF\r1 drop\rnosuchword\r\n;ss\r");
}

TEST_F(KpsendOutcome, EveryLineOfEveryFilePassesTheDirectiveCheck) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> files; // main.fth first
        std::string wire;
    };
    // In the expected bytes library directives appear as they stand, but include and send
    // directives do not: their content takes their place. In the last case b.fth is nested in
    // a.fth, so its "2 drop" comes before the "1 drop" of a.fth, and the "3 drop" of main.fth
    // comes last.
    const std::vector<Case> cases = {
        {"an included file that begins with a library directive",
         {{"main.fth", "// #include \"inc.fth\"\r\n: six 3 dbl ;\r\n"},
          {"inc.fth", "// #library \"lib/core.fth\"\r\n1 drop\r\n"},
          {"lib/core.fth", CoreLibrary}},
         "LOADF\r// #library \"lib/core.fth\"\r1 drop\r: six 3 dbl ;\r: dbl 2 * ;\r: six 3 dbl ;\r;ss\r"},
        {"a send directive right after another",
         {{"main.fth", "// #send \"1 drop\"\r\n// #send \"2 drop\"\r\n3 drop\r\n"}},
         "LOADF\r1 drop\r\n\x06\r\n2 drop\r\n\x06\r\n3 drop\r;ss\r"},
        {"an include right after a send directive",
         {{"main.fth", "// #send \"1 drop\"\r\n// #include \"b.fth\"\r\n3 drop\r\n"},
          {"b.fth", "2 drop\r\n"}},
         "LOADF\r1 drop\r\n\x06\r\n2 drop\r3 drop\r;ss\r"},
        {"an included file that begins with an include",
         {{"main.fth", "// #include \"a.fth\"\r\n3 drop\r\n"},
          {"a.fth", "// #include \"b.fth\"\r\n1 drop\r\n"},
          {"b.fth", "2 drop\r\n"}},
         "LOADF\r2 drop\r1 drop\r3 drop\r;ss\r"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A board that still knew dbl from an earlier case would not refuse it, and the fetch
        // expected in the record would be missing.
        Fresh();
        for (const auto& [name, text] : c.files)
            dir.Write(name, text);
        SendRun r = Send({dir.Path("main.fth")});
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_EQ(Record(), c.wire) << Shown(Record());
        // Removed so that a file of one case cannot be picked up by the next, since names such as
        // b.fth occur in more than one.
        for (const auto& [name, text] : c.files)
            fs::remove(dir.Path(name));
    }
}

TEST_F(KpsendOutcome, AReloadInAnIncludedFileKeepsTheRestOfTheIncludingFile) {
    const std::string main = dir.Write("main.fth", "// #include \"inc.fth\"\r\n2 drop\r\n3 drop\r\n");
    dir.Write("inc.fth", "1 drop\r\n// #reload\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The reload line reaches the board as it stands and ends inc.fth. The load then carries on
    // with the line after the include in main.fth, and nothing is sent twice.
    EXPECT_EQ(Record(), "LOADF\r1 drop\r// #reload\r2 drop\r3 drop\r;ss\r");
}

TEST_F(KpsendOutcome, AnEmptyIncludeIsPassedOverAndTheLoadGoesOn) {
    const std::string main = dir.Write("main.fth", "// #include \"empty.fth\"\r\n1 drop\r\n");
    const std::string empty = dir.Write("empty.fth", "");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The empty file is reported by its path, but it is only a notice: the status stays 0 and the
    // include leaves no bytes in the record.
    EXPECT_NE(r.err.find("Include file is empty: " + empty), std::string::npos) << r.err;
    EXPECT_EQ(Record(), "LOADF\r1 drop\r;ss\r");
}

TEST_F(KpsendOutcome, AWordForgottenByAMarkerIsFetchedAgain) {
    dir.Write("lib.fth", ": lw 7 ;\r\n");
    // Running -mk forgets everything defined after the marker, and lw was fetched after it. The
    // second use is therefore refused again, and the definition has to go out a second time even
    // though this run has already sent it once.
    const std::string main = dir.Write("main.fth", "// #library \"lib.fth\"\r\nmarker -mk\r\n: first lw ;\r\n"
                                                   "-mk\r\n: second lw ;\r\nsecond .\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r// #library \"lib.fth\"\rmarker -mk\r: first lw ;\r: lw 7 ;\r: first lw ;\r"
                        "-mk\r: second lw ;\r: lw 7 ;\r: second lw ;\rsecond .\r;ss\r");
}

TEST_F(KpsendOutcome, AnErrorInsideADirectiveFailsTheRunAtItsLine) {
    dir.Write("lib.fth", ": lw 7 ;\r\n");
    dir.Write("b.fth", "5 drop\r\n");
    // The length is given because the text contains zero bytes: built from the literal alone, the
    // string would end after four characters. The count is 4 + 3 + 2 = 9. The literal is split
    // because E and F are hex digits and would otherwise be read as part of the \x7f escape.
    dir.Write("bin.fth", std::string("\x7f"
                                     "ELF\0\0\0\x01\x02",
                                     9));
    struct Case {
        std::string line;
        std::string named; // what the reason must mention
    };
    // The values are wrong in four ways: not a number, too large for 32 bits, empty, or written in
    // hex. Of the last two files one holds binary data and the other never reaches an end, so
    // reading it whole would not finish. Where the mention is empty only the path and line are
    // really checked, as an empty text is found anywhere.
    const std::vector<Case> cases = {
        {"// #include \"b.fth\" sid=abc", "abc"}, {"// #library \"lib.fth\" sid=99999999999", "99999999999"},
        {"// #library \"lib.fth\" sid=", ""},     {"// #include \"b.fth\" sid=0x10", "0x10"},
        {"// #send \"3 drop\" delay=abc", "abc"}, {"// #send \"3 drop\" delay=99999999999", "99999999999"},
        {"// #send \"3 drop\" delay=", ""},       {"// #send \"3 drop\" delay=0x10", "0x10"},
        {"// #library \"bin.fth\"", "bin.fth"},   {"// #library \"/dev/zero\"", "/dev/zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        Fresh();
        const std::string main = dir.Write("main.fth", "1 drop\r\n" + c.line + "\r\n2 drop\r\n");
        SendRun r = Send({main});
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::size_t at = r.err.find(main + ":2: ");
        ASSERT_NE(at, std::string::npos) << r.err;
        // The 4 is the length of ":2: ", so the search starts at the reason itself and cannot be
        // satisfied by the path in front of it.
        EXPECT_NE(r.err.find(c.named, at + main.size() + 4), std::string::npos) << r.err;
        // Neither the directive's own content nor "2 drop" may show up: the run stops at the bad
        // line, and only the loading end string follows.
        EXPECT_EQ(Record(), "LOADF\r1 drop\r;ss\r") << Shown(Record());
    }
}

TEST_F(KpsendOutcome, ALineTooLongForThePortIsRefusedBeforeItGoes) {
    const std::string main = dir.Write("main.fth", "1 drop\r\n" + std::string(64000, 'x') + "\r\n2 drop\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(main + ":2: line too long (64000 characters, at most "), std::string::npos) << r.err;
    // Not one byte of the long line is in the record, so its length is checked before writing
    // starts and the board is not left with half a line.
    EXPECT_EQ(Record(), "LOADF\r1 drop\r;ss\r");
}

TEST_F(KpsendOutcome, ALibraryBeyondTheTextLimitFailsTheRun) {
    // Five files of 15 MB of comment lines: the fifth does not fit beside the other four.
    const std::string line = "\\ " + std::string(1021, 'x') + "\r\n";
    std::string text;
    // Each line has 2 + 1021 + 2 = 1025 bytes, so the loop stops at 15345 lines, or 15728625
    // bytes. Four such files make 62914500 bytes and five make 78643125, one total below 64 MB and
    // the other above it.
    while (text.size() + line.size() <= (15u << 20))
        text += line;
    std::string directives, wire;
    for (int i = 1; i <= 5; ++i) {
        const std::string name = "big" + std::to_string(i) + ".fth";
        dir.Write(name, text);
        directives += "// #library \"" + name + "\"\r\n";
        // The fifth directive is left out of the expected bytes: its file is refused before the
        // line would go to the board, and the load ends there.
        if (i < 5) wire += "// #library \"" + name + "\"\r";
    }
    const std::string main = dir.Write("main.fth", directives + "1 drop\r\n");
    SendRun r = Kpsend(dir, Args({main}), 120000);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(main + ":5: the library is full (64 MB of text): " + dir.Path("big5.fth")),
              std::string::npos)
        << r.err;
    EXPECT_EQ(Record(), "LOADF\r" + wire + ";ss\r");
}

TEST_F(KpsendOutcome, TheLoadingEndStringGoesOutOnceHoweverTheRunEnds) {
    // Refused: a word in no library.
    const std::string refused = dir.Write("refused.fth", "1 drop\r\nnosuchword\r\n2 drop\r\n");
    SendRun r = Send({refused});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r1 drop\rnosuchword\r;ss\r");

    // Timed out: the board answers LOADF and one line, then nothing.
    board.reset();
    fs::remove(recordPath);
    StartBoard({"--silent-after", "2"});
    const std::string slow = dir.Write("slow.fth", "1 drop\r\n2 drop\r\n3 drop\r\n");
    r = Send({slow});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r1 drop\r2 drop\r;ss\r");

    // Cancelled: Ctrl+C while the board keeps the third line waiting.
    board.reset();
    fs::remove(recordPath);
    StartBoard({"--silent-after", "3"});
    KpsendProcess p(dir, Args({slow}));
    // Makes sure that one signal is sent, however often the callback runs. A second Ctrl+C would
    // end the run without the loading end string, which is what is being counted here.
    bool sent = false;
    r = p.Wait(30000, [&](long long) {
        if (!sent && ReadBytes(recordPath).find("2 drop\r") != std::string::npos) {
            kill(p.Pid(), SIGINT);
            sent = true;
        }
    });
    EXPECT_EQ(r.status, 130) << r.out << r.err;
    // Only the count is checked, not the whole record, because the signal may arrive before or
    // after "3 drop" has gone out.
    EXPECT_EQ(Count(Record(), ";ss\r"), 1u) << Shown(Record());
}

TEST_F(KpsendOutcome, ARefusalWithoutAWordFailsTheRunWithoutALookUp) {
    // "1 constant" gives the library a nameless entry; "5 emit" answers with a bare ENQ.
    dir.Write("lib.fth", "1 constant\r\n");
    const std::string main = dir.Write("main.fth", "// #library \"lib.fth\"\r\n5 emit\r\n2 drop\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(main + ":2: the board refused the line\n"), std::string::npos) << r.err;
    // "1 constant" is absent from the record: the refusal named no word, and that must not be
    // matched with the nameless library entry and fetched.
    EXPECT_EQ(Record(), "LOADF\r// #library \"lib.fth\"\r5 emit\r;ss\r");
}

TEST_F(KpsendOutcome, AnIncludeInAnIncludedFileLooksBesideThatFileFirst) {
    const std::string main = dir.Write("nest/main.fth", "// #include \"sub/b.fth\"\r\n");
    dir.Write("nest/sub/b.fth", "0 drop\r\n// #include \"c.fth\"\r\n");
    dir.Write("nest/c.fth", "2 drop\r\n");
    // Both folders have a c.fth with different content, so the record tells which one was taken:
    // "1 drop" comes from beside b.fth, "2 drop" from beside main.fth.
    dir.Write("nest/sub/c.fth", "1 drop\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r0 drop\r1 drop\r;ss\r");

    // Without one there, beside the file being sent, as before.
    Fresh();
    fs::remove(dir.Path("nest/sub/c.fth"));
    r = Send({main});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r0 drop\r2 drop\r;ss\r");
}

TEST_F(KpsendOutcome, FileNamesReachTheFileSystemByteForByte) {
    // A lone \xe9 is not valid UTF-8, so a name passed through decoded text would come out changed
    // and the file would not be found. The second name spells the same letter in valid UTF-8, and
    // the two must stay different files.
    const std::string latin1 = dir.Write("caf\xe9.fth", "1 drop\r\n");
    const std::string utf8 = dir.Write("caf\xc3\xa9.fth", "2 drop\r\n");
    SendRun r = Send({latin1, utf8});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r1 drop\r;ss\rLOADF\r2 drop\r;ss\r");
}

TEST_F(KpsendOutcome, AFileGoneWhenItsTurnComesFailsTheRun) {
    board.reset();
    StartBoard({"--delay", "100"});
    std::string text;
    for (int i = 0; i < 5; ++i)
        text += std::to_string(i) + " drop\r\n";
    const std::string first = dir.Write("first.fth", text);
    const std::string second = dir.Write("second.fth", "9 drop\r\n");
    KpsendProcess p(dir, Args({first, second}));
    SendRun r = p.Wait(30000, [&](long long) {
        // Once "1 drop" is in the record, three more lines at 100 ms each still lie ahead, so the
        // second file disappears while the first is being sent. It has to exist at the start,
        // because a file missing from the outset ends the run with status 3 instead.
        if (fs::exists(second) && ReadBytes(recordPath).find("1 drop\r") != std::string::npos)
            fs::remove(second);
    });
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(second + ": "), std::string::npos) << r.err;
    // The second file's load was already opened when the file turned out to be gone, so it is
    // closed again with nothing in between.
    EXPECT_EQ(
        Record(), "LOADF\r" + [&] {
            std::string lines;
            for (int i = 0; i < 5; ++i)
                lines += std::to_string(i) + " drop\r";
            return lines;
        }() + ";ss\rLOADF\r;ss\r");
}

TEST_F(KpsendOutcome, AClosedStandardOutputDoesNotStopTheSend) {
    std::string text, wire;
    for (int i = 0; i < 200; ++i) {
        text += std::to_string(i) + " drop\r\n";
        wire += std::to_string(i) + " drop\r";
    }
    const std::string main = dir.Write("main.fth", text);
    std::vector<std::string> args = Args({main});
    args.insert(args.begin(), "--debug"); // plenty of output
    KpsendProcess p(dir, args, true);
    // The board's echo comes a piece at a time: the first ten bytes, however they come.
    char head[10];
    for (std::size_t got = 0; got < sizeof head;) {
        // read may return fewer bytes than asked for, so the loop collects until it has ten. An
        // end of file or an error gives 0 or less and fails the test instead of looping forever.
        const ssize_t n = read(p.Stdout(), head + got, sizeof head - got);
        ASSERT_GT(n, 0);
        got += static_cast<std::size_t>(n);
    }
    p.ClosePipe(); // as `| head -c 10` does
    SendRun r = p.Wait();
    // A write to the closed pipe raises SIGPIPE, which ends a process by default. Signal 0 shows
    // that kpsend was not killed that way, and the full record shows that it went on sending.
    EXPECT_EQ(r.signal, 0);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Record(), "LOADF\r" + wire + ";ss\r");
}

// The board was told SID 5 last; the file's lines go with SID 0, so "0 SID !" goes first and
// the settings must say 0 however the run ends.
struct SignalCase {
    int first, second; // second 0: one signal only
    int status;
    bool endString;
};

TEST_F(KpsendOutcome, SignalsEndTheRunAndTheSidToldLastIsKept) {
    // The status is 128 plus the number of the signal: 15 for SIGTERM gives 143, 2 for SIGINT
    // gives 130. One signal lets the run close the load properly, while a second one cuts it
    // short, so no end string is expected.
    const std::vector<SignalCase> cases = {
        {SIGTERM, 0, 143, true},
        {SIGINT, SIGINT, 130, false},
        {SIGTERM, SIGTERM, 143, false},
    };
    const std::string main = dir.Write("main.fth", "1 drop\r\n2 drop\r\n3 drop\r\n4 drop\r\n");
    for (const SignalCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.first << " " << c.second);
        board.reset();
        fs::remove(recordPath);
        StartBoard({"--delay", "300"}); // each signal falls into the wait for "3 drop"
        dir.Write("KelpoTED.ini", "[SID]\r\ndefault=5\r\n");
        KpsendProcess p(dir, Args({main}));
        int signalled = 0;
        SendRun r = p.Wait(30000, [&](long long) {
            if (signalled == 0 && ReadBytes(recordPath).find("3 drop\r") != std::string::npos) {
                kill(p.Pid(), c.first);
                signalled = 1;
                if (c.second) {
                    // 100 ms is less than the board's delay of 300, so the second signal arrives
                    // while the sender is still waiting for the same answer.
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    kill(p.Pid(), c.second);
                    signalled = 2;
                }
            }
        });
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        const std::string wire = Record();
        EXPECT_EQ(wire.find("4 drop"), std::string::npos) << Shown(wire);
        EXPECT_EQ(Count(wire, ";ss\r"), c.endString ? 1u : 0u) << Shown(wire);
        // The number has to be saved even when the second signal cuts the run short. Otherwise the
        // settings would still say 5 while the board had been told 0, and the next run would trust
        // the wrong one.
        EXPECT_EQ(ReadBytes(dir.Path("KelpoTED.ini")), "[SID]\r\ndefault=0\r\n");
    }
}

TEST_F(KpsendOutcome, APortHeldByAnotherProgramIsNamedAsInUse) {
    board.reset();
    StartBoard({"--delay", "50"});
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::to_string(i) + " drop\r\n";
    const std::string main = dir.Write("main.fth", text);
    KpsendProcess holder(dir, Args({main})); // holds the port for some three seconds
    // A line in the record proves that the first sender has opened the port. Starting the second
    // one earlier could let it win the port itself.
    ASSERT_NE(RecordWith(recordPath, "1 drop\r", 10000).find("1 drop\r"), std::string::npos);
    TempFolder other;
    SendRun r = Kpsend(other, Args({main}));
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_NE(r.err.find("kpsend: " + board->Path() + " is in use by another program\n"), std::string::npos)
        << r.err;
}

TEST_F(KpsendOutcome, AFullIndexIsToldOnLinesOfTheirOwn) {
    // The bound is inclusive, so this makes 50001 variables, one more than 50000.
    std::string text;
    for (int i = 0; i <= 50000; ++i)
        text += "variable v" + std::to_string(i) + "\r\n";
    const std::string lib = dir.Write("many.fth", text);
    const std::string main = dir.Write("main.fth", "1 drop\r\n");
    std::vector<std::string> args = Args({main});
    args.insert(args.begin(), {"--lib", lib});
    SendRun r = Kpsend(dir, args, 120000);
    // Only the first line of the message carries the program's prefix, and the second must begin
    // on a line of its own.
    EXPECT_NE(r.err.find("kpsend: Sorry maximum number of index entries reached\nreduce number of library "
                         "includes\n"),
              std::string::npos)
        << r.err;
}

TEST_F(KpsendOutcome, AByteOrderMarkIsNotSentToTheBoard) {
    // The literal is split because the 1 that follows is a hex digit and would be read as part of
    // the \xbf escape. The three bytes of the mark must be dropped, or the board would see them
    // joined to the first word.
    const std::string main = dir.Write("main.fth", "\xef\xbb\xbf"
                                                   "1 drop\r\n");
    SendRun r = Send({main});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Record(), "LOADF\r1 drop\r;ss\r");
}

} // namespace

int main(int argc, char** argv) {
    // As the pipe test closes its end early and boards are stopped in mid-run, a write to a closed
    // end must return an error here and not kill the test program.
    signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
