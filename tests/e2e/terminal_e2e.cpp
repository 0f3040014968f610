// The terminal against the simulated board over a real pseudo-terminal: the real serial link,
// the real event loop, only message boxes replaced so nothing blocks.
#include "support/GTestQtMain.h"
#include "support/ProgramOverPty.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/resource.h>

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

class TerminalOverPty : public ProgramOverPty {
protected:
    void SetUp() override { StartProgram(); }
    // Two stop bits: the window's first choice, 1.5, is answered with a message.
    void Connect() {
        term().cboStopBits->setCurrentIndex(2);
        ProgramOverPty::Connect();
    }
};

} // namespace

TEST_F(TerminalOverPty, TypedLineIsAnsweredByTheBoard) {
    Connect();
    QTest::keyClicks(term().mmoTerm, "2 3 + .");
    QTest::keyClick(term().mmoTerm, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Pane().find('\n') != std::string::npos; })) << Pane();
    // One line: the board's echo (not ours), its output and the answer mark, however the pane
    // shows that.
    const std::string pane = Pane();
    const std::string line = pane.substr(0, pane.find('\n'));
    EXPECT_TRUE(line.starts_with("2 3 + . 5 ")) << ::testing::PrintToString(pane);
    EXPECT_LE(line.size(), std::string("2 3 + . 5 ").size() + 4) << ::testing::PrintToString(pane);
    EXPECT_EQ(pane.substr(pane.find('\n') + 1), "") << ::testing::PrintToString(pane);
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == "2 3 + .\r"; })) << ReadBytes(record);
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(TerminalOverPty, ResendModeSendsTheChosenLine) {
    Connect();
    term().mmoTerm->setPlainText("zero\none\ntwo\n7 8 + .\nfour");
    QTest::keyClick(term().mmoTerm, Qt::Key_Up);
    ASSERT_EQ(term().Typing().EditLine(), 3);
    QTest::keyClick(term().mmoTerm, Qt::Key_Return);
    ASSERT_TRUE(WaitFor([&] { return Pane().find("7 8 + . 15 ") != std::string::npos; })) << Pane();
    EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == "7 8 + .\r"; })) << ReadBytes(record);
}

// What reaches the board from the keys of the re-send mode: only Enter's line and CR. A line
// typed after each step shows that nothing else went out in between.
TEST_F(TerminalOverPty, KeysThatSteerTheResendModeStayOffTheWire) {
    Connect();
    QPlainTextEdit* pane = term().mmoTerm;
    QTest::keyClicks(pane, "1 2 + .");
    QTest::keyClick(pane, Qt::Key_Return);
    std::string wire = "1 2 + .\r";
    // The board answers each line on a line of its own; the next step starts from its answers.
    auto answered = [&] {
        const auto lines = static_cast<std::size_t>(std::count(wire.begin(), wire.end(), '\r'));
        return WaitFor([&] { return static_cast<std::size_t>(std::ranges::count(Pane(), '\n')) == lines; });
    };
    ASSERT_TRUE(answered());

    struct Step {
        const char* what;
        std::function<void()> keys;
        std::string sent;    // besides the marker line
        bool escaped = true; // Escape puts the caret at the end
    };
    const std::vector<Step> steps = {
        {"Up, Down and Escape",
         [&] {
             QTest::keyClick(pane, Qt::Key_Up);
             QTest::keyClick(pane, Qt::Key_Up);
             QTest::keyClick(pane, Qt::Key_Down);
             QTest::keyClick(pane, Qt::Key_Escape);
         },
         ""},
        {"an edit in the mode, left with Escape",
         [&] {
             QTest::keyClick(pane, Qt::Key_Up);
             QTest::keyClicks(pane, "x");
             QTest::keyClick(pane, Qt::Key_Backspace);
             QTest::keyClick(pane, Qt::Key_Tab);
             QTest::keyClick(pane, Qt::Key_Escape);
         },
         ""},
        {"Enter on the chosen row",
         [&] {
             QTest::keyClick(pane, Qt::Key_Up);
             QTest::keyClick(pane, Qt::Key_Up);
             QTest::keyClick(pane, Qt::Key_Down);
             QTest::keyClick(pane, Qt::Key_Return);
         },
         "5 . 5 \r", false},
        {"Escape outside the mode", [&] { QTest::keyClick(pane, Qt::Key_Escape); }, "\x1b"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.keys();
        EXPECT_FALSE(term().Typing().LineEditMode);
        EXPECT_TRUE(term().lblMode->text().isEmpty());
        if (step.escaped) {
            EXPECT_TRUE(pane->textCursor().atEnd());
        }
        QTest::keyClicks(pane, "5 .");
        QTest::keyClick(pane, Qt::Key_Return);
        wire += step.sent + "5 .\r";
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(record) == wire; }))
            << ::testing::PrintToString(ReadBytes(record));
        if (ReadBytes(record) != wire) return;
        ASSERT_TRUE(answered()) << Pane();
    }
}

TEST_F(TerminalOverPty, ABoardThatDiesClosesThePortWithOneMessage) {
    Connect();
    board->Kill();
    ASSERT_TRUE(WaitFor([&] { return !serial.IsOpen() && !dialogs.messages.empty(); }));
    // However long the dead device is left, it is reported once and nothing spins.
    double cpuBefore = CpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    loop.exec();
    double cpuUsed = CpuSeconds() - cpuBefore;
    EXPECT_EQ(dialogs.messages.size(), 1u);
    EXPECT_NE(dialogs.messages[0].find("COM99"), std::string::npos) << dialogs.messages[0];
    EXPECT_FALSE(term().spdConnect->isChecked());
    EXPECT_LT(cpuUsed, 0.5) << "a second of idling took " << cpuUsed << " s of CPU";
}

int main(int argc, char** argv) {
    return RunTestsWithQApplication(argc, argv);
}
