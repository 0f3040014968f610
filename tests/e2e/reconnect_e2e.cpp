// A board that goes away and comes back on another pseudo-terminal under the same name (a link
// standing for it, as /dev/serial/by-id names stand for a USB adapter): the window reconnects
// by itself, and kpsend --wait-port waits for a board still starting.
#include "support/GTestQtMain.h"
#include "support/ProgramOverPty.h"

#include <QAction>
#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <filesystem>

namespace {

// Points the link at the device, replacing what it pointed at in one step.
void Relink(const std::string& link, const std::string& device) {
    const std::string fresh = link + ".new";
    std::filesystem::remove(fresh);
    std::filesystem::create_symlink(device, fresh);
    std::filesystem::rename(fresh, link);
}

class BoardThatComesBack : public ProgramOverPty {
protected:
    void SetUp() override {
        StartProgram();
        ASSERT_TRUE(WaitFor([&] { return !bench.FirstActivation; }));
        link = home.filePath("board").toStdString();
        Relink(link, board->Path());
        setenv("KELPOTERM_PORTS", ("COM99=" + link).c_str(), 1);
    }
    std::string Log() { return term().rtMessages->toPlainText().toStdString(); }
    std::string link;
};

} // namespace

TEST_F(BoardThatComesBack, TheWindowReopensTheSameNameOnceTheBoardIsBack) {
    term().actReconnect->trigger(); // the tests' settings have it off
    ASSERT_TRUE(term().actReconnect->isChecked());
    ASSERT_NO_FATAL_FAILURE(Connect());
    // Unplugged: the device and its link go, as a by-id link goes with its adapter. (A pty's
    // number left behind would soon be another test's board.)
    std::filesystem::remove(link);
    board->Kill();
    ASSERT_TRUE(WaitFor([&] { return !serial.IsOpen() && !dialogs.messages.empty(); }));
    EXPECT_EQ(dialogs.messages[0].rfind("COM99 (" + link + ") went away", 0), 0u) << dialogs.messages[0];
    WaitFor([] { return false; }, 1500); // a try or two finds nothing
    EXPECT_FALSE(term().spdConnect->isChecked());

    const std::string record2 = home.filePath("record2.bin").toStdString();
    board = std::make_unique<BoardProcess>(std::vector<std::string>{"--record", record2});
    Relink(link, board->Path());
    ASSERT_TRUE(
        WaitFor([&] { return Log().find("COM99 (" + link + ") is back") != std::string::npos; }, 5000))
        << Log();
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_TRUE(term().spdConnect->isChecked());
    EXPECT_EQ(dialogs.messages.size(), 1u);
    serial.WriteText("2 3 + .\r");
    EXPECT_TRUE(WaitFor([&] { return Pane().find("2 3 + . 5 ") != std::string::npos; })) << Pane();
    EXPECT_EQ(ReadBytes(record2), "2 3 + .\r");
}

TEST_F(BoardThatComesBack, KpsendWaitsForAPortThatIsNotThereYet) {
    board->Kill();
    std::filesystem::remove(link);
    const std::string dir = home.path().toStdString() + "/";
    std::ofstream(dir + "one.fth", std::ios::binary) << "1 2 + .\r\n";
    QProcess kpsend;
    kpsend.start(KPSEND_PATH,
                 {"--settings", QString::fromStdString(dir), "--port", QString::fromStdString(link),
                  "--wait-port", "20", QString::fromStdString(dir + "one.fth")});
    ASSERT_TRUE(kpsend.waitForStarted());
    WaitFor([] { return false; }, 1000);
    EXPECT_EQ(kpsend.state(), QProcess::Running);
    board = std::make_unique<BoardProcess>(std::vector<std::string>{"--record", record});
    Relink(link, board->Path());
    ASSERT_TRUE(kpsend.waitForFinished(20000));
    const std::string err = kpsend.readAllStandardError().toStdString();
    EXPECT_EQ(kpsend.exitCode(), 0) << err;
    EXPECT_NE(err.find("kpsend: waiting up to 20 s for the port: Cannot open " + link), std::string::npos)
        << err;
    EXPECT_NE(ReadBytes(record).find("1 2 + .\r"), std::string::npos) << ReadBytes(record);

    // Without the wait, or once it is over, a missing port fails as before.
    std::filesystem::remove(link);
    QProcess late;
    late.start(KPSEND_PATH,
               {"--settings", QString::fromStdString(dir), "--port", QString::fromStdString(link),
                "--wait-port", "1", QString::fromStdString(dir + "one.fth")});
    ASSERT_TRUE(late.waitForFinished(10000));
    EXPECT_EQ(late.exitCode(), 3);
}

int main(int argc, char** argv) {
    return RunTestsWithQApplication(argc, argv);
}
