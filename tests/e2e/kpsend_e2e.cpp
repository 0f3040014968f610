// kpsend end to end: the command-line sender runs as a child against the simulated board over a
// pseudo-terminal; its exit status, its output and the bytes the board received are checked.
#include "support/BoardProcess.h"
#include "support/FileBytes.h"
#include "support/KpsendProcess.h"
#include "support/TempFolder.h"

#include <csignal>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

// The fetch goes two levels deep. The board refuses quad in the sixteen line, then refuses double
// in quad's own definition, so double is sent first, quad again, and last the line that started
// it. The record holds refused lines as well as accepted ones, so each retry shows up in the
// expected bytes. Running the result proves the order was right: 4 doubled twice is 16.
TEST(Kpsend, FileWithLibraryWordsIsSentAndRuns) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    // Declared after dir, so it is destroyed before it: the record lies in that folder and the
    // board is its writer.
    BoardProcess board({"--record", record, "--no-stdin"});
    dir.Write("settings/KelpoTED.ini", "[SID]\r\ndefault=0\r\n[Comms]\r\nBaud=6\r\n");
    const std::string lib =
        dir.Write("lib/maths.fth", ": double ( n -- 2n ) dup + ;\r\n: quad double double ;\r\n");
    const std::string file =
        dir.Write("app.fth", "\\ uses the library\r\n: sixteen 4 quad ;\r\nsixteen .\r\n");
    SendRun r = Kpsend(
        dir, {"--debug", "--port", board.Path(), "--settings", dir.Path("settings"), "--lib", lib, file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Processing complete"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Processing File: "), std::string::npos) << r.err;
    // quad is fetched, which fetches double; the definition is resent from its definer line.
    const std::string expected = "LOADF\r\\ uses the library\r: sixteen 4 quad ;\r: quad double double ;\r"
                                 ": double ( n -- 2n ) dup + ;\r: quad double double ;\r"
                                 ": sixteen 4 quad ;\rsixteen .\r;ss\r";
    // The text looked for is the tail of the run, the last code line and the loading end string,
    // so what is compared below includes the end of the exchange.
    std::string bytes = RecordWith(record, "sixteen .\r;ss\r");
    EXPECT_NE(bytes.find(expected), std::string::npos) << ::testing::PrintToString(bytes);
    EXPECT_NE(r.out.find("16 "), std::string::npos) << r.out; // the board ran it, as its own text shows
    // Only the SID entry may be written back; nothing else of the file changes.
    EXPECT_EQ(ReadBytes(dir.Path("settings/KelpoTED.ini")), "[SID]\r\ndefault=0\r\n[Comms]\r\nBaud=6\r\n");
}

// The files and folders the window's library list keeps are the library here too, unless the
// command line leaves them out: the list is named once, a folder told in one line unless
// --verbose, and a relative entry read beside the settings file, wherever kpsend runs; an entry
// that is gone is named once, not counted, and the run goes on; a file listed twice is one.
TEST(Kpsend, TheLibraryTheWindowKeepsIsLoadedFirst) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    const std::string single = dir.Write("lib/single.fth", ": seven 7 ;\r\n");
    const std::string eight = dir.Write("lib/more/eight.fs", ": eight 8 ;\r\n");
    dir.Write("lib/more/zero.fs", ": zero 0 ;\r\n");
    // Load1 and Load4 are the same file, once by its full path and once relative to the settings
    // folder, so it must load once. Load2 matches eight.fs and zero.fs, and Load3 names a file
    // that was never written. That gives the numbers checked below: 1 file and 1 folder in the
    // list, 3 files and 3 index entries in the library.
    const std::string ini = dir.Write("settings/KelpoTED.ini",
                                      "[Library]\r\nCount=4\r\nLoad1=file " + single +
                                          "\r\nLoad2=folder ../lib/more/*.fs\r\nLoad3=file " +
                                          dir.Path("lib/gone.fth") + "\r\nLoad4=file ../lib/single.fth\r\n");
    const std::string file = dir.Write("app.fth", "seven eight + zero + .\r\n");
    SendRun r =
        Kpsend(dir, {"--port", board.Path(), "--settings", dir.Path("settings"), "--no-library-list", file});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(file + ":1: word not in library: seven"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("library list"), std::string::npos) << r.err;

    for (const bool verbose : {false, true}) {
        SCOPED_TRACE(verbose ? "--verbose" : "");
        std::vector<std::string> args{"--port", board.Path(), "--settings", dir.Path("settings"), file};
        if (verbose) args.insert(args.begin(), "--verbose");
        r = Kpsend(dir, args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        // 7 + 8 + 0 is 15, so all three library words had to be fetched and run.
        EXPECT_NE(r.out.find("15 "), std::string::npos) << r.out;
        const std::string list = "kpsend: the library list of " + ini +
                                 ": 1 file and 1 folder (--no-library-list leaves it out)\n";
        // Position 0 makes this the very first text on standard error. The next check expects the
        // missing file's line at list.size(), which means directly after it with nothing in
        // between.
        EXPECT_EQ(r.err.find(list), 0u) << r.err;
        const std::string gone = "kpsend: library gone, passed over: " + dir.Path("lib/gone.fth") + "\n";
        EXPECT_EQ(r.err.find(gone), list.size()) << r.err;
        // The search starts behind both opening lines, so a hit here would be a second mention of
        // the missing file.
        EXPECT_EQ(r.err.find("gone.fth", list.size() + gone.size()), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("already loaded"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("Loading library " + single), std::string::npos) << r.err;
        // perFile and summed must be opposites: with --verbose each file of the folder gets its
        // own line, without it one line gives the folder's total. The single file is named either
        // way, as the check above this one shows.
        const bool perFile = r.err.find("Loading library " + eight) != std::string::npos;
        const bool summed = r.err.find("kpsend: library folder " + dir.Path("lib/more/*.fs") +
                                       ": 2 files loaded\n") != std::string::npos;
        EXPECT_EQ(perFile, verbose) << r.err;
        EXPECT_NE(r.err.find("kpsend: the library: 3 files, 3 entries in the index\n"), std::string::npos)
            << r.err;
        EXPECT_EQ(summed, !verbose) << r.err;
    }
}

TEST(Kpsend, WordInNoLibraryExitsOneAndNamesTheLine) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    const std::string file = dir.Write("bad.fth", "1 2 +\r\n: broken nosuchword ;\r\n3 .\r\n");
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(file + ":2: word not in library: nosuchword"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Word not in library"), std::string::npos) << r.err;
}

TEST(Kpsend, LongOutputBeforeTheAcknowledgementIsNoTimeOut) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    // spamq prints 0 to 999, each number followed by a space: 10 x 2 + 90 x 3 + 900 x 4 = 3890
    // characters that arrive before the acknowledgement does. The definition of big tests the
    // other direction with a single line of 2410 characters. Neither may be taken for a board that
    // has gone quiet.
    const std::string file = dir.Write("spam.fth", ": spamq 1000 0 do i . loop ;\r\nspamq\r\n: big " +
                                                       std::string(2400, ' ') + " 7 ;\r\nbig .\r\n");
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Processing complete"), std::string::npos) << r.err;
}

TEST(Kpsend, AWordStillRefusedAfterItsFetchExitsOneAndNamesTheLine) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    const std::string lib = dir.Write("lib.fth", ": sq dup * ;\r\n");
    // The first line prints its own number and leaves the stack empty, so dup inside sq has
    // nothing to copy. The library does hold sq, so it is fetched and the line sent again, but the
    // second refusal has the same cause. The run has to stop there, since fetching the word once
    // more could go on without end.
    const std::string file = dir.Write("under.fth", "1 .\r\nsq .\r\n2 .\r\n"); // stack underflow
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), "--lib", lib, file}, 10000);
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(file + ":2: word still refused after loading: sq"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Word still refused after loading - aborting"), std::string::npos) << r.err;
}

TEST(Kpsend, AnIncludeThatCannotBeReadExitsOneAndNamesItsLine) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    // The line number in the message is that of the directive in the including file, while the
    // path is the one the include was resolved to, beside that file. The check ends at the colon
    // and space, leaving the wording of the reason open.
    const std::string file = dir.Write("main.fth", "1 .\r\n// #include \"gone.fth\"\r\n2 .\r\n");
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(file + ":2: cannot read include " + dir.Path("gone.fth") + ": "), std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("Cant open file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("Processing stopped"), std::string::npos) << r.err;
}

TEST(Kpsend, UnreadableSettingsFilesAreNamedAndTheRunGoesOnWithDefaults) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    // Each settings file is unreadable in its own way. This one is a folder bearing the file's
    // name, the next is a FIFO, and the third is 20 MiB of semicolons.
    std::filesystem::create_directories(dir.Path("settings/KelpoTED.ini"));
    // Opening a FIFO for reading normally blocks until some process opens it for writing. None
    // does here, so a sender that simply opened the path would hang and never reach its exit
    // status.
    mkfifo(dir.Path("settings/KPwordTypes.txt").c_str(), 0644);
    dir.Write("settings/KelpoTerm.ini", std::string(20u << 20, ';'));
    const std::string file = dir.Write("a.fth", "1 .\r\n");
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Path("settings"), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("Processing complete"), std::string::npos) << r.err;
    for (const char* name : {"KelpoTED.ini", "KPwordTypes.txt", "KelpoTerm.ini"})
        EXPECT_NE(r.err.find(dir.Path(std::string("settings/") + name)), std::string::npos) << name << r.err;
    EXPECT_NE(r.err.find("kpsend: The word types could not be loaded.\n"), std::string::npos) << r.err;
}

// Standard output reads like the terminal: the echo and the board's answers, no handshake
// characters; the program's own messages are on standard error, and --log keeps both directions.
TEST(Kpsend, TheBoardsTextGoesToStandardOutputAndTheTranscriptToTheLog) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    const std::string file = dir.Write("sum.fs", "2 3 + .\r\n: five 5 ;\r\nfive .\r\n");
    SendRun r =
        Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), "--log", dir.Path("logs/k.log"), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    // The board echoes the line and prints its answer behind it, so both stand on one line: the
    // echoed "2 3 + .", then 5 with the space that the Forth word puts after a number.
    EXPECT_NE(r.out.find("2 3 + . 5 \n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("five . 5 \n"), std::string::npos) << r.out;
    // find_first_of looks for any one of the three characters, so a single ENQ, ACK or carriage
    // return left in the output fails the check.
    EXPECT_EQ(r.out.find_first_of("\x05\x06\r"), std::string::npos) << ::testing::PrintToString(r.out);
    EXPECT_EQ(r.out.find("Processing"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("Processing complete"), std::string::npos) << r.err;
    const std::string log = ReadBytes(dir.Path("logs/k.log"));
    // In the log ">" marks what was sent and "<" what the board returned. The handshake characters
    // stripped from standard output are kept here in readable form, as <ACK>.
    for (const char* part : {" > 2 3 + .\n", " < 2 3 + . 5 <ACK>\n", " > five .\n", " > ;ss\n"})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    EXPECT_EQ(log.substr(12, 3), " > ") << log; // "HH:MM:SS.mmm > "

    SendRun quiet = Kpsend(dir, {"--quiet", "--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out, "");

    // A log that cannot be written (a full disk) is told once; the send goes on to its end.
    SendRun full = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), "--log", "/dev/full", file});
    EXPECT_EQ(full.status, 0) << full.err;
    EXPECT_NE(full.out.find("five . 5 \n"), std::string::npos) << full.out;
    const std::string told = "Session log stopped: cannot write /dev/full";
    // The second search starts one character past the first hit, so it finds only a repeat. Later
    // writes to the log would fail too, and they must not bring the message back.
    const std::size_t at = full.err.find(told);
    EXPECT_NE(at, std::string::npos) << full.err;
    EXPECT_EQ(full.err.find(told, at + 1), std::string::npos) << full.err;
}

// A CI job fails on the board's own verdict, naming the line it answered, and sends no more.
TEST(Kpsend, ExpectNoFailsTheRunWhenTheBoardPrintsTheText) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    BoardProcess board({"--record", record, "--no-stdin"});
    const std::string file = dir.Write("t.fs", ": check <> if .\" INCORRECT RESULT\" then ;\r\n"
                                               "1 1 + 2 check\r\n1 1 + 3 check\r\n4 .\r\n");
    // The option is given twice and only the second text ever turns up, so each one given has to
    // be kept, not just the first.
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), "--expect-no", "Error",
                             "--expect-no", "INCORRECT RESULT", file});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_NE(r.err.find(file + ":3: the board printed \"INCORRECT RESULT\""), std::string::npos) << r.err;
    EXPECT_NE(r.out.find("1 1 + 3 check INCORRECT RESULT"), std::string::npos) << r.out;
    // The load is still closed with the loading end string after the failure, but the line behind
    // the failing one is not sent.
    const std::string bytes = RecordWith(record, ";ss\r");
    EXPECT_EQ(bytes.find("4 ."), std::string::npos) << ::testing::PrintToString(bytes);

    // The same file on the same board prints INCORRECT RESULT again, yet the run passes: only the
    // texts asked for decide the status.
    SendRun fine = Kpsend(
        dir, {"--port", board.Path(), "--settings", dir.Dir(), "--expect-no", "nothing like it", file});
    EXPECT_EQ(fine.status, 0) << fine.err;
}

// A line the board takes 1.5 s over: a time-out under the default, fine with --timeout.
TEST(Kpsend, TheReplyTimeOutComesFromTheSettingsOrTimeout) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    // The line "1500 ms" makes the board wait before it acknowledges. The three limits in play are
    // the default, which is shorter than that, then 3000 from the option and 2500 from the
    // settings.
    const std::string file = dir.Write("slow.fs", "1500 ms\r\n1 .\r\n");
    SendRun byDefault = Kpsend(dir, {"--quiet", "--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(byDefault.status, 2) << byDefault.err;
    SendRun patient =
        Kpsend(dir, {"--quiet", "--timeout", "3000", "--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(patient.status, 0) << patient.err;
    // Written only now, so that the first run saw the default and the second owed its success to
    // the option alone.
    dir.Write("KelpoTerm.ini", "[Transfer]\r\nReplyTimeout=2500\r\n");
    SendRun fromSettings = Kpsend(dir, {"--quiet", "--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(fromSettings.status, 0) << fromSettings.err;
}

TEST(Kpsend, BoardThatStopsAnsweringExitsTwo) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    BoardProcess board({"--silent-after", "2", "--record", record, "--no-stdin"});
    const std::string file = dir.Write("slow.fth", "1 .\r\n2 .\r\n3 .\r\n4 .\r\n");
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_NE(r.err.find(file + ":2: no answer from the board"), std::string::npos) << r.err;
    // Even after the time-out the loading end string is sent, directly behind the unanswered line.
    // "3 ." must not appear, because a line goes out only once the one before it has been
    // answered.
    std::string bytes = RecordWith(record, "2 .\r;ss\r");
    EXPECT_EQ(bytes.find("3 ."), std::string::npos) << ::testing::PrintToString(bytes);
}

TEST(Kpsend, BoardUnpluggedDuringASendExitsTwoAndLeavesTheSettingsWhole) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    // With a delay of 100 ms a line, the 50 lines take about five seconds, which leaves ample time
    // to pull the board away in the middle of the send.
    BoardProcess board({"--delay", "100", "--record", record, "--no-stdin"});
    const std::string ini = "[Comms]\r\nBaud=6\r\n[SID]\r\ndefault=0\r\n";
    dir.Write("KelpoTED.ini", ini);
    std::string text;
    for (int i = 0; i < 50; ++i)
        text += std::to_string(i) + " drop\r\n";
    const std::string file = dir.Write("long.fth", text);
    // Unplugged once the send is under way, however slowly the sender started.
    std::thread unplug([&] {
        // Polls the record until the fourth line has arrived, for at most 3000 x 10 ms, or 30
        // seconds. After that the board is killed in any case, so the thread ends and the join
        // below cannot wait forever.
        for (int i = 0; i < 3000 && ReadBytes(record).find("3 drop\r") == std::string::npos; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        board.Kill();
    });
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file});
    // The thread uses board and record by reference, and destroying a std::thread that is still
    // joinable terminates the program, so it is joined before anything is checked.
    unplug.join();
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    // No line number is checked, since it depends on the moment at which the board disappeared.
    EXPECT_NE(r.err.find(file + ":"), std::string::npos) << r.err;
    EXPECT_EQ(ReadBytes(dir.Path("KelpoTED.ini")), ini);
}

TEST(Kpsend, TheSidNumberToldLastIsWrittenBackAndNothingElse) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    BoardProcess board({"--record", record, "--no-stdin"});
    // The board was told SID 5 last; the file's lines have SID 0, so it is told again.
    const std::string before = "; kept as it is\r\n[SID]\r\ndefault=5\r\ntext=SID !\r\n[Comms]\r\nBaud=6\r\n";
    dir.Write("KelpoTED.ini", before);
    const std::string file = dir.Write("a.fth", "1 drop\r\n");
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string bytes = RecordWith(record, "1 drop\r;ss\r");
    EXPECT_NE(bytes.find("LOADF\r0 SID !\r1 drop\r;ss\r"), std::string::npos)
        << ::testing::PrintToString(bytes);
    // One digit differs from the text written before the run, the 5 that became 0. The comment,
    // the text entry, the section order and the CRLF line ends have to survive the rewriting.
    EXPECT_EQ(ReadBytes(dir.Path("KelpoTED.ini")),
              "; kept as it is\r\n[SID]\r\ndefault=0\r\ntext=SID !\r\n[Comms]\r\nBaud=6\r\n");
}

TEST(Kpsend, SimpleModeSendsEveryLine) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    BoardProcess board({"--record", record, "--no-stdin"});
    // The three lines end in LF, CR and CRLF. Each must count as exactly one line end, with no
    // empty line between them, and go to the board as a lone CR.
    const std::string file = dir.Write("s.fth", "1 .\n2 .\r3 .\r\n");
    SendRun r = Kpsend(dir, {"--simple", "--port", board.Path(), "--settings", dir.Dir(), file});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.err.find("File transfer complete"), std::string::npos) << r.err;
    std::string bytes = RecordWith(record, "3 .\r\x06\r");
    // Here the load closes with an ACK character and a CR, where the other mode sends ";ss".
    EXPECT_NE(bytes.find("LOADF\r1 .\r2 .\r3 .\r\x06\r"), std::string::npos)
        << ::testing::PrintToString(bytes);
}

// Without --port the window's port is used, found as the window finds it: by its name, else its
// device; the place it had in the list goes only for a file that names neither, since another
// board may stand there now.
TEST(Kpsend, ThePortTheWindowKeptIsFoundByNameNotByItsPlace) {
    TempFolder dir;
    BoardProcess board({"--no-stdin"});
    // Listed first whatever the machine's own ports are: "<none>", then COM1.
    setenv("KELPOTERM_PORTS", ("COM1=" + board.Path()).c_str(), 1);
    const std::string file = dir.Write("a.fth", "1 2 + .\r\n");
    struct Case {
        std::string comms;
        int status;
        std::string err; // in standard error; empty: the board ran the file
    };
    const std::vector<Case> cases = {
        {"Port=0\r\nPortName=COM1\r\nPortDevice=" + board.Path(), 0, ""},
        {"Port=0\r\nPortDevice=" + board.Path(), 0, ""},
        {"Port=1", 0, ""},
        // Gone since: what now stands at its place is not opened.
        {"Port=1\r\nPortName=COM97\r\nPortDevice=/dev/kelpo-gone", 3, "COM97"},
        {"Port=1\r\nPortDevice=/dev/kelpo-gone", 3, "no port"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.comms);
        dir.Write("settings/KelpoTED.ini", "[Comms]\r\nBaud=6\r\n" + c.comms + "\r\n");
        SendRun r = Kpsend(dir, {"--settings", dir.Path("settings"), file});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        if (c.err.empty())
            EXPECT_NE(r.out.find("3 "), std::string::npos) << r.out << r.err;
        else
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // The child inherits this process's environment, so the variable would also reach the runs of
    // later tests. The loop uses EXPECT, which does not return early, so this line is reached even
    // when a case fails.
    unsetenv("KELPOTERM_PORTS");
}

TEST(Kpsend, UsagePortsAndFilesThatCannotBeUsedExitThree) {
    TempFolder dir;
    const std::string file = dir.Write("a.fth", "1 .\r\n");
    struct Case {
        std::vector<std::string> args;
        std::string err;
    };
    // No board is started, because each of these runs has to be turned down on its arguments, port
    // or files. In the last two /dev/null stands as the port, and the message must still be about
    // the file: one is missing, the other is a folder.
    const std::vector<Case> cases = {
        {{"--port", "/dev/kelpo-no-such-port", "--settings", dir.Dir(), file}, "kelpo-no-such-port"},
        {{"--port", "COM250", "--settings", dir.Dir(), file}, "COM250 does not exist"},
        {{"--settings", dir.Dir()}, "no file to send"},
        {{"--baud", "fast", file}, "--baud"},
        {{"--frobnicate", file}, "unknown option --frobnicate"},
        {{"--settings", dir.Path("missing"), file}, "settings folder"},
        {{"--port", "/dev/null", "--settings", dir.Dir(), dir.Path("none.fth")}, "none.fth"},
        {{"--port", "/dev/null", "--settings", dir.Dir(), dir.Dir()}, "cannot send"},
    };
    for (const Case& c : cases) {
        SendRun r = Kpsend(dir, c.args);
        EXPECT_EQ(r.status, 3) << c.err << "\n" << r.err;
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    }
    // Asking for help is no error: the status is 0 and the text goes to standard output, unlike
    // the messages above.
    SendRun help = Kpsend(dir, {"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find("Exit status:"), std::string::npos);
    EXPECT_NE(help.out.find("130"), std::string::npos);
}

TEST(Kpsend, CtrlCEndsTheRunAsCancelDoesAndExits130) {
    TempFolder dir;
    const std::string record = dir.Path("record");
    // LOADF, "1 ." and "2 ." use up the three answers, so "3 ." is waiting when the condition
    // passed to Kpsend below becomes true.
    BoardProcess board({"--silent-after", "3", "--record", record, "--no-stdin"});
    const std::string file = dir.Write("long.fth", "1 .\r\n2 .\r\n3 .\r\n4 .\r\n");
    // The third line waits for an answer that never comes; Ctrl+C lands in that wait.
    SendRun r = Kpsend(dir, {"--port", board.Path(), "--settings", dir.Dir(), file}, 30000,
                       [&] { return ReadBytes(record).find("3 .\r") != std::string::npos; });
    EXPECT_EQ(r.status, 130) << r.out << r.err;
    EXPECT_NE(r.err.find("Send Cancelled"), std::string::npos) << r.err;
    // The cancelled run still closes the load: the end string follows the unanswered line directly
    // and the fourth line is never sent.
    std::string bytes = RecordWith(record, "3 .\r;ss\r");
    EXPECT_NE(bytes.find("3 .\r;ss\r"), std::string::npos) << ::testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find("4 ."), std::string::npos) << ::testing::PrintToString(bytes);
}

int main(int argc, char** argv) {
    // Writing to a pipe or socket whose other end has closed then returns an error instead of
    // killing the test program. It has to be set before the tests start.
    signal(SIGPIPE, SIG_IGN);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
