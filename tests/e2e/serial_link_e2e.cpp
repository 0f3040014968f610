// The serial link's writes over a real pseudo-terminal: what the device takes at once goes to it
// directly, what it cannot take yet waits in the port, and the bytes arrive whole and in order.
#include "platform/qt/QtClock.h"
#include "platform/qt/QtSerialLink.h"
#include "support/GTestQtMain.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

// The board's end of a raw pty, which reads only when told to. It holds the terminal open
// itself, as a board's side does, so what the host wrote stays readable after the host closed.
struct QuietBoard {
    int master = -1;
    int hold = -1;
    std::string slave;
    QuietBoard() {
        master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        EXPECT_GE(master, 0);
        grantpt(master);
        unlockpt(master);
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        slave = ptsname(master);
        hold = open(slave.c_str(), O_RDWR | O_NOCTTY);
    }
    ~QuietBoard() {
        close(hold);
        close(master);
    }
    // Reads while the event loop runs, until `want` bytes have come or nothing more comes.
    std::string ReadAll(std::size_t want) {
        std::string got;
        char buf[4096];
        QElapsedTimer t;
        t.start();
        while (got.size() < want && t.elapsed() < 10000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
                got.append(buf, static_cast<std::size_t>(n));
        }
        return got;
    }
};

std::string Pattern(std::size_t size, char seed) {
    std::string s(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        s[i] = static_cast<char>('!' + (seed + i * 7) % 90);
    return s;
}

class SerialLinkOverPty : public ::testing::Test {
protected:
    void SetUp() override {
        link.SetPortNumber(1);
        link.OnTxEmpty([this] { ++txEmpty; });
        link.Open();
        ASSERT_TRUE(link.IsOpen());
    }
    QuietBoard board;
    QtClock clock;
    QtSerialLink link{clock, [this] {
                          return std::vector<PortEntry>{{"COM1", board.slave, 1, board.slave}};
                      }};
    int txEmpty = 0;
    // The port tells of its last write at a later pass of the event loop than the one that
    // wrote it, which the board may have read before.
    void AwaitTxEmpty() {
        QElapsedTimer t;
        t.start();
        while (txEmpty == 0 && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
};

TEST_F(SerialLinkOverPty, LinesTheDeviceTakesAtOnceArriveAndReportTheTransmitterEmpty) {
    link.WriteText(": sq dup * ;\r");
    link.WriteChar('\r');
    EXPECT_EQ(board.ReadAll(14), ": sq dup * ;\r\r");
    AwaitTxEmpty();
    EXPECT_GE(txEmpty, 1);
}

// The board reads nothing for a while: the device's buffer fills up within a write, the rest
// waits in the port, and a later write goes after it, not before.
TEST_F(SerialLinkOverPty, WhatTheDeviceCannotTakeYetFollowsInOrder) {
    const std::string first = Pattern(30000, 1), second = Pattern(30000, 2), third = "after\r";
    link.WriteText(first);
    link.WriteText(second);
    link.WriteText(third);
    const std::string all = first + second + third;
    const std::string got = board.ReadAll(all.size());
    ASSERT_EQ(got.size(), all.size());
    EXPECT_TRUE(got == all) << "the bytes came out of order";
    AwaitTxEmpty();
    EXPECT_GE(txEmpty, 1);
}

// A burst larger than the device's buffer, then the close (a paste and the window closed): a
// board that reads gets all of it; for one that stopped reading the close gives up and says
// what it dropped.
TEST_F(SerialLinkOverPty, WhatIsQueuedAtTheCloseReachesABoardThatReadsAndIsToldWhenDropped) {
    for (const bool boardReads : {true, false}) {
        SCOPED_TRACE(boardReads ? "the board reads" : "the board reads nothing");
        if (!link.IsOpen()) link.Open();
        std::vector<std::string> notices;
        link.OnNotice([&](const std::string& text) { notices.push_back(text); });
        const std::string burst = Pattern(60000, 3) + "end\r";
        link.WriteText(burst);
        std::string got;
        std::thread reader;
        if (boardReads)
            reader = std::thread([&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(100)); // busy for a moment
                char buf[4096];
                for (int idle = 0; got.size() < burst.size() && idle < 2000;) {
                    const ssize_t n = read(board.master, buf, sizeof buf);
                    if (n > 0) {
                        got.append(buf, static_cast<std::size_t>(n));
                        idle = 0;
                    } else {
                        ++idle;
                        std::this_thread::sleep_for(std::chrono::milliseconds(1));
                    }
                }
            });
        link.Close();
        EXPECT_FALSE(link.IsOpen());
        if (boardReads) {
            reader.join();
            EXPECT_EQ(got.size(), burst.size());
            EXPECT_TRUE(got == burst) << "the bytes came out of order";
            EXPECT_TRUE(notices.empty()) << notices.front();
        } else {
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_NE(notices[0].find("bytes not sent yet were dropped at the close"), std::string::npos)
                << notices[0];
            tcflush(board.master, TCIOFLUSH);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    return RunTestsWithQApplication(argc, argv);
}
