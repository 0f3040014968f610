// The send engine against the simulated board over a real pseudo-terminal: a file that loads two
// library files, includes another file and ends with a send directive; the words it lacks are
// fetched two levels deep. Checked on the bytes the board received and on the message pane.
#include "support/GTestQtMain.h"
#include "support/ProgramOverPty.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"

#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// Binary mode keeps CR LF and bare LF as given, so a test picks each file's line endings itself.
// The stream is a temporary: the text is flushed and the file closed when the statement ends,
// before an engine can open it. Missing folders are not created.
void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

// Fixture that leaves each test with a started program connected to its board. A derived fixture
// changes the board only through BoardOptions; SetUp runs after construction, so the virtual call
// reaches the override.
class EngineOverPty : public ProgramOverPty {
protected:
    virtual std::vector<std::string> BoardOptions() { return {}; }
    void SetUp() override {
        StartProgram(BoardOptions());
        // The first activation applies the settings file, the current file name included.
        ASSERT_TRUE(WaitFor([&] { return !bench.FirstActivation; }));
        // Comes after the wait, so a test body that sets its own current file name does so once
        // the settings have been applied.
        Connect();
    }

    // Plain text separates the pane's paragraphs with \n, which is why a searched text may span
    // two lines.
    std::string Log() { return term().rtMessages->toPlainText().toStdString(); }
};

} // namespace

TEST_F(EngineOverPty, FileWithLibrariesIncludeAndSendDirectiveReachesTheBoardWhole) {
    const std::string dir = home.path().toStdString() + "/";
    // Must precede the two library writes, since opening a file for output does not create its
    // folder.
    QDir(home.path()).mkpath("lib");
    // The words form a chain, answer to vol to cube to sq, and only vol and answer lie outside the
    // libraries. Sending vol therefore forces a search for cube, whose own text forces one for sq.
    Write(dir + "lib/maths.fth", "\\ arithmetic\r\n: sq ( n -- n*n ) dup * ;\r\n");
    Write(dir + "lib/shapes.fth", ": cube ( n -- n^3 )\r\n  dup sq * ;\r\n");
    Write(dir + "part2.fth", ": vol ( n -- m ) cube 2 * ;\n");
    const std::string main = dir + "main.fth";
    Write(main, "\\ main file\r\n"
                "// #library \"lib/maths.fth\"\r\n"
                "// #library \"lib/shapes.fth\" sid=2\r\n"
                "// #include \"part2.fth\"\r\n"
                ": answer ( n -- m ) vol 1 + ;\r\n"
                "// #send \"7 answer .\"\r\n");
    term().SetCurrentFileName(main);

    const std::optional<SendResult> sent = SendAndWait(FileJob(main));
    ASSERT_TRUE(sent);
    const SendResult& result = *sent;
    EXPECT_EQ(result.outcome, SendOutcome::Sent) << Log();

    // Lines go out with CR alone whatever the file used. The #library lines are sent, the #include
    // line is replaced by its file's text. vol is refused for want of cube, and cube for want of
    // sq; once sq is in, cube is repeated from its first line, then vol. SID is 2 around cube and
    // 0 around sq and vol. The directive's text ends in CR LF and is followed by an acknowledge
    // line.
    const std::string expected = "LOADF\r"
                                 "\\ main file\r"
                                 "// #library \"lib/maths.fth\"\r"
                                 "// #library \"lib/shapes.fth\" sid=2\r"
                                 ": vol ( n -- m ) cube 2 * ;\r"
                                 "2 SID !\r"
                                 ": cube ( n -- n^3 )\r"
                                 "  dup sq * ;\r"
                                 "0 SID !\r"
                                 ": sq ( n -- n*n ) dup * ;\r"
                                 "2 SID !\r"
                                 ": cube ( n -- n^3 )\r"
                                 "  dup sq * ;\r"
                                 "0 SID !\r"
                                 ": vol ( n -- m ) cube 2 * ;\r"
                                 ": answer ( n -- m ) vol 1 + ;\r"
                                 "7 answer .\r\n"
                                 "\x06\r\n"
                                 ";ss\r";
    // The board is a separate process, so its record may trail the end of the send.
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == expected; })) << ReadBytes(record);
    // 7 cubed, doubled, plus one.
    EXPECT_TRUE(WaitFor([&] { return Pane().find("7 answer . 687") != std::string::npos; })) << Pane();
    // Written past the engine once the record has matched, because these bytes would be recorded
    // too. 2 cubed is 8, doubled 16, plus one 17: the fetched words stayed defined.
    term().Com().writeToCom("2 answer .\r");
    EXPECT_TRUE(WaitFor([&] { return Pane().find("2 answer . 17") != std::string::npos; })) << Pane();

    const std::string log = Log();
    for (const char* part :
         {"Sent to Target --- LOADF", "Loading library ", "lib/maths.fth", "lib/shapes.fth", "part2.fth",
          "Searching library for cube", "Searching library for sq",
          // the include holds level 1
          "Stack Depth= 2", "Stack Depth= 3", "Sending: 2 SID !", "Sending: 7 answer .",
          " ****\nProcessing complete ****"})
        EXPECT_NE(log.find(part), std::string::npos) << part << "\n" << log;
    EXPECT_EQ(log.find("Time out"), std::string::npos) << log;
    // Agrees with the last SID line sent, 0 SID !.
    EXPECT_EQ(bench.forth.CurrentSid, 0);
    // The nested fetches reached depth 3 and must have unwound completely.
    EXPECT_EQ(bench.send.StackDepth, 0);
}

namespace {
// Holds each answer back 400 ms, which opens a predictable gap for acting in mid-send.
class SlowBoard : public EngineOverPty {
protected:
    std::vector<std::string> BoardOptions() override { return {"--delay", "400"}; }
};
} // namespace

TEST_F(SlowBoard, ClosingTheWindowDuringASendStopsItAndClosesAsUsual) {
    const std::string file = home.path().toStdString() + "/lines.fth";
    // Six lines need about 2.4 s at this delay, so a close at 600 ms leaves most of them unsent.
    // The first answer is due near 400 ms and the second near 800 ms.
    Write(file, "1 drop\r\n2 drop\r\n3 drop\r\n4 drop\r\n5 drop\r\n6 drop\r\n");
    term().SetCurrentFileName(file);
    QElapsedTimer sinceClose;
    // The close arrives while the engine waits for the board's slow answer to the second line.
    QTimer::singleShot(600, &term(), [&] {
        // Started before close(), so the end callback has a running clock even if closing ends the
        // send at once.
        sinceClose.start();
        term().close();
    });
    std::optional<SendResult> result;
    // Negative means the send has not ended; the wait below watches for the change.
    qint64 endedAfter = -1;
    bool visibleAtTheEnd = false;
    ASSERT_TRUE(term().Sends().Start(
        [file](SendContext& ctx, SessionCore& io) -> Task<std::optional<SendResult>> {
            LoadSendFile(ctx, file, 0);
            co_return co_await RunSendEngine(ctx, io);
        },
        [&](const std::optional<SendResult>& r) {
            result = r;
            endedAfter = sinceClose.elapsed();
            // Sampled inside the callback, because the window may be gone by the time the wait
            // returns.
            visibleAtTheEnd = term().isVisible();
        }));
    ASSERT_TRUE(WaitFor([&] { return endedAfter >= 0; }));
    EXPECT_LT(endedAfter, 300) << "the wait did not end at once";
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendOutcome::Cancelled);
    EXPECT_TRUE(visibleAtTheEnd); // the window goes once the send is over
    EXPECT_TRUE(WaitFor([&] { return !term().isVisible(); }, 3000));
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_TRUE(QFile::exists(QString::fromStdString(bench.SettingsPath("KelpoTED.ini"))));
    // Two lines went out, then the loading end string, once.
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == "1 drop\r2 drop\r;ss\r"; })) << ReadBytes(record);
}

int main(int argc, char** argv) {
    // Widgets need a QApplication, so the tests run under one, and their result becomes the exit
    // status.
    return RunTestsWithQApplication(argc, argv);
}
