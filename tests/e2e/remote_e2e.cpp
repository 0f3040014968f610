// Boards on other machines: ser2net serves the simulated board's pseudo-terminal on 127.0.0.1,
// as telnet with RFC 2217 and as raw TCP; kpsend and the window reach the board through it.
#include "support/GTestQtMain.h"
#include "support/ProgramOverPty.h"
#include "support/SendJobs.h"
#include "support/Ser2net.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTimer>
#include <QToolButton>
#include <arpa/inet.h>
#include <chrono>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

class RemoteBoard : public ProgramOverPty {
protected:
    void SetUp() override {
        StartProgram();
        // The first activation applies the settings file; a connect before it would be undone.
        ASSERT_TRUE(WaitFor([&] { return !bench.FirstActivation; }));
        server = std::make_unique<Ser2net>(home.path().toStdString(), board->Path());
    }
    void TearDown() override {
        ProgramOverPty::TearDown();
        server.reset();
    }
    // The window's COM99 now stands for the network port.
    void MapTo(const std::string& url) { setenv("KELPOTERM_PORTS", ("COM99=" + url).c_str(), 1); }
    std::string Log() { return term().rtMessages->toPlainText().toStdString(); }

    std::unique_ptr<Ser2net> server;
};

// ser2net frees the device a moment after a connection ends; until then another accepter's
// connection is told so and closed.
void OpenWhenFree(QtSerialLink& link, std::string& got) {
    for (int i = 0; i < 20; ++i) {
        got.clear();
        link.Open();
        WaitFor([&] { return !got.empty(); }, 300);
        if (got.find("already in use") == std::string::npos) return;
        WaitFor([&] { return !link.IsOpen(); }, 1000);
        link.Close();
        WaitFor([] { return false; }, 200);
    }
}

// A listening socket on a free port of 127.0.0.1; `at` tells where.
int LoopbackListener(int backlog, sockaddr_in& at) {
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(listener, reinterpret_cast<sockaddr*>(&at), size) != 0 || listen(listener, backlog) != 0 ||
        getsockname(listener, reinterpret_cast<sockaddr*>(&at), &size) != 0)
        ADD_FAILURE() << "no listener";
    return listener;
}

// A host that does not answer: a listener whose backlog is full, so that the kernel drops a new
// connection's SYN and the connecting side waits, as for a host that is down.
class SilentListener {
public:
    SilentListener() {
        sockaddr_in at{};
        listener_ = LoopbackListener(0, at);
        port_ = ntohs(at.sin_port);
        const socklen_t size = sizeof at;
        for (int& fd : fillers_) {
            fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void)connect(fd, reinterpret_cast<sockaddr*>(&at), size);
            usleep(20000);
        }
    }
    ~SilentListener() {
        for (int fd : fillers_)
            close(fd);
        close(listener_);
    }
    std::string Url() const { return "socket://127.0.0.1:" + std::to_string(port_); }

private:
    int listener_ = -1;
    int fillers_[3] = {-1, -1, -1};
    int port_ = 0;
};

// The far end of a network port, as ser2net is with a board that prints all the while: it
// reads everything, talks every millisecond, and once our side has ended says its last words
// and looks whether the connection was closed in order or reset.
class ChattyPeer {
public:
    ChattyPeer() {
        sockaddr_in at{};
        listener_ = LoopbackListener(1, at);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~ChattyPeer() {
        Ended();
        close(listener_);
    }
    std::string Url(const char* scheme) const {
        return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
    }
    // Waits for the connection's end.
    void Ended() {
        if (thread_.joinable()) thread_.join();
    }
    std::size_t received = 0;
    bool sawEnd = false, sawReset = false;

private:
    void Serve() {
        const int c = accept(listener_, nullptr, nullptr);
        if (c < 0) return;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        char buf[65536];
        auto failed = [&](ssize_t n) {
            if (n < 0 && (errno == ECONNRESET || errno == EPIPE)) sawReset = true;
            return n < 0 && errno != EAGAIN && errno != EINTR;
        };
        while (!sawEnd && !sawReset && std::chrono::steady_clock::now() < deadline) {
            const ssize_t n = recv(c, buf, sizeof buf, MSG_DONTWAIT);
            if (n > 0) {
                received += static_cast<std::size_t>(n);
                continue;
            }
            if (n == 0) sawEnd = true;
            if (failed(n) || failed(send(c, "ok\r\n", 4, MSG_NOSIGNAL | MSG_DONTWAIT))) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (sawEnd) {
            // What the board printed last, as the peer sees our end.
            send(c, "bye\r\n", 5, MSG_NOSIGNAL);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            sawReset =
                failed(send(c, "bye\r\n", 5, MSG_NOSIGNAL)) || failed(recv(c, buf, sizeof buf, MSG_DONTWAIT));
        }
        close(c);
    }

    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// A resolver that never answers, as one whose server is down: the system's takes ten seconds
// and more to say so.
HostAddresses NoAnswer(const std::string&) {
    std::this_thread::sleep_for(std::chrono::hours(1));
    return {};
}

int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

} // namespace

TEST_F(RemoteBoard, KpsendSendsAFileWithALibraryFetchThroughEachKindOfPort) {
    const std::string dir = home.path().toStdString() + "/";
    int run = 0;
    for (const std::string& url : {server->Rfc2217Url(), server->SocketUrl()}) {
        // Words of their own for each run: the board still knows the last run's.
        const std::string n = std::to_string(++run);
        const std::string sq = ": sq" + n + " ( n -- n*n ) dup * ;",
                          quad = ": quad" + n + " ( n -- m ) sq" + n + " sq" + n + " ;";
        std::ofstream(dir + "lib.fth", std::ios::binary) << sq << "\r\n";
        std::ofstream(dir + "main.fth", std::ios::binary) << quad << "\r\n3 quad" << n << " .\r\n";
        QProcess kpsend;
        kpsend.start(KPSEND_PATH,
                     {"--settings", QString::fromStdString(dir), "--port", QString::fromStdString(url),
                      "--lib", QString::fromStdString(dir + "lib.fth"),
                      QString::fromStdString(dir + "main.fth")});
        ASSERT_TRUE(kpsend.waitForFinished(30000)) << url;
        const std::string err = kpsend.readAllStandardError().toStdString();
        EXPECT_EQ(kpsend.exitCode(), 0) << url << "\n" << err << server->Log();
        // Refused at quad, sq fetched, then the file again from quad; and the end string, the
        // last bytes before kpsend ends, reaches the board too.
        const std::string tail = quad + "\r" + sq + "\r" + quad + "\r3 quad" + n + " .\r;ss\r";
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(record).ends_with(tail); }, 2000)) << url << "\n"
                                                                                      << ReadBytes(record);
    }
}

TEST_F(RemoteBoard, TheLineSettingsChosenInTheWindowReachTheRemotePort) {
    MapTo(server->Rfc2217Url());
    ASSERT_NO_FATAL_FAILURE(Connect()); // at 115200
    EXPECT_TRUE(WaitFor([&] { return DeviceSpeed(board->Path()) == B115200; }, 5000))
        << DeviceSpeed(board->Path()) << "\n"
        << server->Log();

    TfrmTerm& w = term();
    w.cboBaudRate->setCurrentIndex(w.cboBaudRate->findText("9600"));
    emit w.cboBaudRate->activated(w.cboBaudRate->currentIndex());
    // Connected again (while the events run), with the new speed.
    EXPECT_TRUE(WaitFor([&] { return serial.IsOpen(); }, 5000));
    EXPECT_TRUE(WaitFor([&] { return DeviceSpeed(board->Path()) == B9600; }, 5000))
        << DeviceSpeed(board->Path());

    // ser2net cannot drive DTR on a pseudo-terminal and does not confirm it: told once, though
    // the baud change reconnected and asked again.
    const std::string notice =
        "COM99 (" + server->Rfc2217Url() + "): the remote port did not confirm DTR: Reset may not work";
    EXPECT_TRUE(WaitFor([&] { return Log().find(notice) != std::string::npos; }, 5000)) << Log();
    WaitFor([] { return false; }, 2500);
    EXPECT_EQ(Count(Log(), "did not confirm"), 1) << Log();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
}

// The board served over RFC 2217 by kpboard itself, whose reset hangs on DTR: the window's Reset
// pulses DTR and the board starts afresh (a word defined before is gone), and its Break
// interrupts a word that runs for ever.
TEST_F(RemoteBoard, ResetAndBreakReachABoardServedOverRfc2217) {
    BoardProcess served({"--listen", "0", "--reset-on-dtr"});
    MapTo(served.Url());
    term().RefreshPors1Click();
    ASSERT_NO_FATAL_FAILURE(Connect());
    serial.WriteText(": sq dup * ;\r7 sq .\r");
    ASSERT_TRUE(WaitFor([&] { return Pane().find("7 sq . 49 ") != std::string::npos; })) << Pane();
    term().Reset1Click();
    EXPECT_NE(Log().find("DTR pulsed 500 ms on COM99"), std::string::npos) << Log();
    ASSERT_TRUE(WaitFor([&] { return Pane().find("\nkpboard ") != std::string::npos; })) << Pane();
    serial.WriteText("7 sq .\r");
    EXPECT_TRUE(WaitFor([&] { return Pane().find("Undefined word sq") != std::string::npos; })) << Pane();

    serial.WriteText(": spin begin again ; spin\r");
    ASSERT_TRUE(WaitFor([&] { return Pane().find("; spin ") != std::string::npos; })) << Pane();
    term().SendBreak1Click();
    EXPECT_NE(Log().find("Break sent for 250 ms on COM99"), std::string::npos) << Log();
    EXPECT_TRUE(WaitFor([&] { return Pane().find("User interrupt spin") != std::string::npos; })) << Pane();
    // Both lines confirmed: no notice that one is missing.
    WaitFor([] { return false; }, 2200);
    EXPECT_EQ(Log().find("did not confirm"), std::string::npos) << Log();
}

// A line setting changed while a send runs on a network port: an RFC 2217 port takes it
// in-band and a raw one has none to take; either way the connection, and the send, go on.
class SettingDuringASend : public RemoteBoard, public ::testing::WithParamInterface<bool> {};

TEST_P(SettingDuringASend, KeepsTheConnectionAndTheSend) {
    const bool rfc2217 = GetParam();
    const std::string url = rfc2217 ? server->Rfc2217Url() : server->SocketUrl();
    MapTo(url);
    TfrmTerm& w = term();
    w.RefreshPors1Click();
    ASSERT_NO_FATAL_FAILURE(Connect()); // at 115200
    std::vector<std::string> lines;
    for (int i = 0; i < 150; ++i)
        lines.push_back(std::to_string(i) + " drop");
    // 9600 once the board has line 40, 19200 at line 80.
    int changes = 0;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        const char* const at[] = {"\r40 drop\r", "\r80 drop\r"};
        const char* const baud[] = {"9600", "19200"};
        if (changes < 2 && ReadBytes(record).find(at[changes]) != std::string::npos) {
            w.cboBaudRate->setCurrentIndex(w.cboBaudRate->findText(baud[changes++]));
            emit w.cboBaudRate->activated(w.cboBaudRate->currentIndex());
        }
    });
    watch.start(5);
    const std::optional<SendResult> result = SendAndWait(EngineJob(lines));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->outcome, SendOutcome::Sent) << Log();
    EXPECT_EQ(changes, 2);
    EXPECT_NE(ReadBytes(record).find("\r149 drop\r"), std::string::npos);
    EXPECT_TRUE(serial.IsOpen());
    EXPECT_TRUE(w.spdConnect->isChecked());
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages.front();
    const std::string noLine =
        "COM99 (" + url + ") is a raw network port: it has no line settings, the server's own apply";
    if (rfc2217) {
        EXPECT_TRUE(WaitFor([&] { return DeviceSpeed(board->Path()) == B19200; }, 5000))
            << DeviceSpeed(board->Path());
        EXPECT_EQ(Count(Log(), noLine), 0) << Log();
    } else {
        EXPECT_EQ(Count(Log(), noLine), 1) << Log();
    }
}
INSTANTIATE_TEST_SUITE_P(Rfc2217OrRaw, SettingDuringASend, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Rfc2217" : "Raw"; });

TEST_F(RemoteBoard, EveryByteValueArrivesIntactBothWays) {
    for (const std::string& url : {server->Rfc2217Url(), server->SocketUrl()}) {
        QtSerialLink link(clock, [] { return std::vector<PortEntry>{}; });
        link.UseDevice(url);
        link.SetBaudRate(115200);
        std::string got;
        link.OnRxChar([&] { got += link.ReadText(); });
        ASSERT_NO_THROW(OpenWhenFree(link, got)) << url;
        got.clear();
        // 255 is telnet's escape, 13 0 its line end in text mode, 240 the end of a subnegotiation.
        const std::string expected("\xff\xff\r\x00\xf0\xfa"
                                   "A",
                                   7);
        link.WriteText("255 emit 255 emit 13 emit 0 emit 240 emit 250 emit 65 emit\r");
        EXPECT_TRUE(WaitFor([&] { return got.find(expected) != std::string::npos; }, 5000))
            << url << ": " << QByteArray::fromStdString(got).toHex().toStdString();
        // And one 255 written reaches the board as one.
        const std::size_t before = Count(ReadBytes(record), "\xff");
        const std::string comment = "\\ " + url + " \xff\r";
        link.WriteText(comment);
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(record).find(comment) != std::string::npos; }, 5000))
            << url;
        EXPECT_EQ(Count(ReadBytes(record), "\xff"), static_cast<int>(before) + 1) << url;
        link.Close();
    }
}

// A name for several addresses (localhost is ::1 and 127.0.0.1 on many systems): the open
// goes on to the next when one refuses, as ser2net here listens on 127.0.0.1 only.
TEST_F(RemoteBoard, ANameOfSeveralAddressesOpensTheOneThatAnswers) {
    QtSerialLink link(clock, [] { return std::vector<PortEntry>{}; });
    link.UseResolver([](const std::string& host) {
        return host == "lab-pi" ? HostAddresses{{QHostAddress("::1"), QHostAddress("127.0.0.1")}, {}}
                                : HostAddresses{};
    });
    const std::string url = server->Rfc2217Url();
    link.UseDevice("rfc2217://lab-pi:" + url.substr(url.rfind(':') + 1));
    std::string got;
    link.OnRxChar([&] { got += link.ReadText(); });
    ASSERT_NO_THROW(OpenWhenFree(link, got));
    ASSERT_TRUE(link.IsOpen());
    link.WriteText("2 3 + .\r");
    EXPECT_TRUE(WaitFor([&] { return got.find("2 3 + . 5 ") != std::string::npos; }, 5000)) << got;
}

// A peer that takes the connection and never reads: once the network's buffers are full, the
// wait for what is queued gives up rather than wait as long as it was allowed, the connection
// still standing, and the close does not wait for it either.
TEST_F(RemoteBoard, WhatAPeerThatStoppedReadingLeavesQueuedIsNotWaitedFor) {
    sockaddr_in at{};
    const int listener = LoopbackListener(1, at);
    QtSerialLink link(clock, [] { return std::vector<PortEntry>{}; });
    link.UseDevice("socket://127.0.0.1:" + std::to_string(ntohs(at.sin_port)));
    ASSERT_NO_THROW(link.Open());
    std::string lost;
    link.OnDeviceLost([&](const std::string&, const std::string& error) { lost = error; });
    const std::string chunk(60000, 'x');
    bool allWent = true;
    for (int i = 0; i < 2000 && allWent; ++i) {
        link.WriteText(chunk);
        allWent = link.WaitWritten(24 * 3600 * 1000);
    }
    EXPECT_FALSE(allWent);
    EXPECT_TRUE(link.IsOpen());
    EXPECT_EQ(lost, "");
    link.Close();
    EXPECT_FALSE(link.IsOpen());
    close(listener);
}

// A burst, then the close, while the board talks: all of it reaches the peer, and the peer
// sees the connection end in order, not reset, though it still spoke after our end.
TEST_F(RemoteBoard, AClosedConnectionDeliversWhatWasQueuedAndEndsWithoutAReset) {
    for (const char* scheme : {"socket", "rfc2217"}) {
        SCOPED_TRACE(scheme);
        ChattyPeer peer;
        QtSerialLink link(clock, [] { return std::vector<PortEntry>{}; });
        link.UseDevice(peer.Url(scheme));
        ASSERT_NO_THROW(link.Open());
        std::vector<std::string> notices;
        link.OnNotice([&](const std::string& text) { notices.push_back(text); });
        const std::string chunk(60000, 'x');
        for (int i = 0; i < 20; ++i) {
            link.WriteText(chunk);
            WaitFor([&] { return false; }, 5);
        }
        const std::size_t sent = 20 * chunk.size();
        link.Close();
        EXPECT_FALSE(link.IsOpen());
        peer.Ended();
        // RFC 2217 adds its negotiation.
        EXPECT_GE(peer.received, sent);
        EXPECT_LT(peer.received, sent + 200);
        EXPECT_TRUE(peer.sawEnd);
        EXPECT_FALSE(peer.sawReset);
    }
}

// The same through ser2net to the board: a burst the network has not taken yet at the close
// leaves our side whole and reaches the board. ser2net itself may drop the tail it still holds
// for the device when the connection ends (seen here: up to 16 KB of a round's 240 KB, in about
// one run in eight); the close without the drain left three quarters of the burst behind.
TEST_F(RemoteBoard, ABurstClosedAtOnceReachesTheBoardThroughTheServer) {
    constexpr std::size_t ServerTail = 32 * 1024;
    std::size_t rounds = 0;
    std::string line = "// " + std::string(96, 'x') + "\r";
    std::string burst;
    for (int i = 0; i < 600; ++i)
        burst += line;
    std::size_t sent = 0;
    for (const std::string& url : {server->SocketUrl(), server->Rfc2217Url()}) {
        SCOPED_TRACE(url);
        QtSerialLink link(clock, [] { return std::vector<PortEntry>{}; });
        link.UseDevice(url);
        std::string got;
        link.OnRxChar([&] { got += link.ReadText(); });
        ASSERT_NO_THROW(OpenWhenFree(link, got));
        ASSERT_TRUE(link.IsOpen());
        std::vector<std::string> notices;
        link.OnNotice([&](const std::string& text) { notices.push_back(text); });
        for (int i = 0; i < 4; ++i)
            link.WriteText(burst);
        sent += 4 * burst.size();
        ++rounds;
        link.Close();
        EXPECT_TRUE(notices.empty()) << notices.front();
        EXPECT_TRUE(WaitFor([&] { return ReadBytes(record).size() + rounds * ServerTail >= sent; }, 10000))
            << ReadBytes(record).size() << " of " << sent;
        WaitFor([] { return false; }, 300); // ser2net frees the device
    }
}

TEST_F(RemoteBoard, RefusedUnknownAndDroppedNameTheUrlAsADeviceWould) {
    QtSerialLink link(clock, [] { return std::vector<PortEntry>{}; });
    SilentListener silent; // kpsend's way: the open waits for the connection, as long as it did
    struct Case {
        std::string url, message;
        Resolver resolver;
    };
    const Case cases[] = {
        {"socket://127.0.0.1:1", "Cannot open socket://127.0.0.1:1: Connection refused", {}},
        {silent.Url(), "Cannot open " + silent.Url() + ": Socket operation timed out", {}},
        {"rfc2217://no-such-host.invalid:2217",
         "Cannot open rfc2217://no-such-host.invalid:2217: Host not found",
         {}},
        // The lookup counts towards the connect's limit: the open does not outlast it.
        {"rfc2217://lab-pi:2217", "Cannot open rfc2217://lab-pi:2217: Socket operation timed out", NoAnswer},
        {"rfc2217://127.0.0.1", "Cannot open rfc2217://127.0.0.1: not a HOST:PORT address", {}},
    };
    for (const auto& [url, message, resolver] : cases) {
        link.UseResolver(resolver);
        link.UseDevice(url);
        try {
            link.Open();
            ADD_FAILURE() << url << " opened";
        } catch (const SerialError& e) {
            EXPECT_EQ(e.what(), message);
        }
        EXPECT_FALSE(link.IsOpen());
    }

    // The server going away under an open port is a device going away.
    MapTo(server->SocketUrl());
    ASSERT_NO_FATAL_FAILURE(Connect());
    term().actReconnect->setChecked(false);
    term().actReconnect->triggered(false);
    server.reset();
    ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.empty(); }, 5000));
    EXPECT_EQ(dialogs.messages[0].rfind("COM99 (" + std::string("socket://127.0.0.1:"), 0), 0u)
        << dialogs.messages[0];
    EXPECT_NE(dialogs.messages[0].find("went away; the port has been closed."), std::string::npos);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(term().spdConnect->isChecked());
}

// A host that does not answer, and a name the resolver does not answer for.
class SilentHost : public RemoteBoard, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentHost, LeavesTheWindowLiveUntilTheConnectTimesOut) {
    SilentListener silent;
    const std::string url = GetParam() ? "socket://lab-pi:3000" : silent.Url();
    if (GetParam()) serial.UseResolver(NoAnswer);
    MapTo(url);
    TfrmTerm& w = term();
    w.RefreshPors1Click();
    w.cboPort->setCurrentIndex(w.cboPort->findText("COM99"));
    emit w.cboPort->activated(w.cboPort->currentIndex());
    int ticks = 0, ticksWhileConnecting = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        if (!serial.IsOpen() && dialogs.messages.empty()) ++ticksWhileConnecting;
    });
    timer.start(20);
    w.spdConnect->click();
    // The press has returned with the connection still being made, and says so.
    EXPECT_EQ(ticks, 0);
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(w.spdConnect->isChecked());
    EXPECT_TRUE(dialogs.messages.empty());
    EXPECT_EQ(w.spdConnect->toolTip().toStdString(), "Connecting to COM99 (" + url + ") - press to give up");
    EXPECT_NE(Log().find("Connecting to COM99 (" + url + ") ..."), std::string::npos);

    ASSERT_TRUE(WaitFor([&] { return !dialogs.messages.empty(); }, 10000));
    EXPECT_GT(ticksWhileConnecting, 0); // the event loop ran during the attempt
    EXPECT_EQ(dialogs.messages[0], "Cannot open COM99 (" + url + "): Socket operation timed out");
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(w.spdConnect->isChecked());
    EXPECT_EQ(w.spdConnect->toolTip().toStdString(), "Connect");
}
INSTANTIATE_TEST_SUITE_P(HostOrName, SilentHost, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "NameNotResolved" : "HostSilent"; });

// ser2net whose device is missing (a board unplugged behind it) takes each connection, says so
// and closes it: told, tried once more, then left alone rather than brought back every second.
TEST_F(RemoteBoard, AServerThatTakesTheConnectionAndClosesItIsNotTriedForEver) {
    const std::string folder = home.filePath("missing").toStdString();
    std::filesystem::create_directory(folder);
    Ser2net missing(folder, home.filePath("no-such-board").toStdString());
    MapTo(missing.SocketUrl());
    term().actReconnect->trigger(); // the tests' settings have it off
    TfrmTerm& w = term();
    w.RefreshPors1Click();
    w.cboPort->setCurrentIndex(w.cboPort->findText("COM99"));
    emit w.cboPort->activated(w.cboPort->currentIndex());
    w.spdConnect->click();
    // The box follows the pane's line once the serial port's own signal is over.
    ASSERT_TRUE(WaitFor(
        [&] { return Log().find("no more tries") != std::string::npos && dialogs.messages.size() >= 2; },
        10000))
        << Log();
    EXPECT_EQ(Count(Log(), "went away; the port has been closed."), 2) << Log();
    EXPECT_EQ(Count(Log(), "is back"), 1) << Log();
    // The first box went with the port's return; the second stays for the user.
    EXPECT_EQ(dialogs.messages.size(), 2u);
    EXPECT_EQ(dialogs.withdrawn, std::vector<std::string>{"port lost"});
    WaitFor([] { return false; }, 2500);
    EXPECT_EQ(Count(Log(), "is back"), 1) << Log();
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(w.spdConnect->isChecked());
}

// The board going away behind ser2net while connected: ser2net drops the connection, and
// takes the one try after it and closes it at once ("Device open failure"). One try, not a
// try every second. ser2net serves the board through a link that goes with it, as a by-id name
// does: the pseudo-terminal's number is soon another test's board, which ser2net would open.
TEST_F(RemoteBoard, ABoardGoneBehindTheServerIsTriedOnceAndThenLeftAlone) {
    const std::string folder = home.filePath("linked").toStdString();
    std::filesystem::create_directory(folder);
    const std::string link = folder + "/board";
    std::filesystem::create_symlink(board->Path(), link);
    Ser2net linked(folder, link);
    MapTo(linked.Rfc2217Url());
    term().actReconnect->trigger(); // the tests' settings have it off
    term().RefreshPors1Click();
    ASSERT_NO_FATAL_FAILURE(Connect());
    std::filesystem::remove(link);
    board.reset();
    ASSERT_TRUE(WaitFor([&] { return Log().find("no more tries") != std::string::npos; }, 10000)) << Log();
    WaitFor([] { return false; }, 2500);
    EXPECT_EQ(Count(Log(), "went away; the port has been closed."), 2) << Log();
    EXPECT_EQ(Count(Log(), "is back"), 1) << Log();
    EXPECT_FALSE(serial.IsOpen());
    EXPECT_FALSE(term().spdConnect->isChecked());
}

// ser2net gives the port to whoever connects last (kickolduser): kpsend takes it from the window,
// and the window waits for kpsend to let go rather than take it back a second later, which
// would end kpsend's run.
TEST_F(RemoteBoard, TheWindowWaitsForKpsendThatTookItsPortAndThenComesBack) {
    const std::string dir = home.path().toStdString() + "/";
    std::ofstream file(dir + "slow.fth", std::ios::binary);
    for (int i = 0; i < 40; ++i)
        file << "40 ms\r\n"; // a send of about two seconds
    file.close();
    for (const std::string& url : {server->SocketUrl(), server->Rfc2217Url()}) {
        SCOPED_TRACE(url);
        MapTo(url);
        term().RefreshPors1Click();
        if (!term().actReconnect->isChecked()) term().actReconnect->trigger(); // the tests' settings: off
        ASSERT_NO_FATAL_FAILURE(Connect());
        QProcess kpsend;
        kpsend.start(KPSEND_PATH, {"--settings", QString::fromStdString(dir), "--port",
                                   QString::fromStdString(url), QString::fromStdString(dir + "slow.fth")});
        ASSERT_TRUE(WaitFor([&] { return kpsend.state() == QProcess::NotRunning; }, 30000));
        EXPECT_EQ(kpsend.exitCode(), 0) << kpsend.readAllStandardError().toStdString() << Log();
        EXPECT_NE(Log().find("was taken by another program"), std::string::npos) << Log();
        ASSERT_TRUE(WaitFor([&] { return Count(Log(), " is back") == 1; }, 5000)) << Log();
        EXPECT_TRUE(serial.IsOpen());
        serial.WriteText("2 3 + .\r");
        EXPECT_TRUE(WaitFor([&] { return Pane().find("2 3 + . 5 ") != std::string::npos; })) << Pane();
        term().spdConnect->click();
        term().rtMessages->clear();
        dialogs.messages.clear();
        WaitFor([] { return false; }, 300); // ser2net frees the device
    }
}

// The other way round: a connect pressed while kpsend has the port would end its run half-way
// through the file; it is refused as a local device in use is, and kpsend ends its run.
TEST_F(RemoteBoard, AConnectWhileKpsendHasThePortIsRefusedAndKpsendFinishes) {
    const std::string dir = home.path().toStdString() + "/";
    std::ofstream file(dir + "slow.fth", std::ios::binary);
    for (int i = 0; i < 40; ++i)
        file << "40 ms\r\n";
    file.close();
    MapTo(server->Rfc2217Url());
    term().RefreshPors1Click();
    QProcess kpsend;
    kpsend.start(KPSEND_PATH,
                 {"--settings", QString::fromStdString(dir), "--port",
                  QString::fromStdString(server->Rfc2217Url()), QString::fromStdString(dir + "slow.fth")});
    ASSERT_TRUE(WaitFor([&] { return kpsend.readAllStandardOutput().contains("40 ms"); }, 10000));
    TfrmTerm& w = term();
    const int entry = w.cboPort->findText("COM99");
    ASSERT_GE(entry, 0);
    w.cboPort->setCurrentIndex(entry);
    emit w.cboPort->activated(entry);
    w.spdConnect->click();
    WaitFor([&] { return serial.IsOpen() || !dialogs.messages.empty(); }, 5000);
    EXPECT_FALSE(serial.IsOpen());
    ASSERT_FALSE(dialogs.messages.empty());
    EXPECT_NE(dialogs.messages.back().find("is in use by another program"), std::string::npos)
        << dialogs.messages.back();
    ASSERT_TRUE(WaitFor([&] { return kpsend.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(kpsend.exitCode(), 0) << kpsend.readAllStandardError().toStdString() << Log();
    // Once kpsend let go, the connect takes the port.
    dialogs.messages.clear();
    WaitFor([] { return false; }, 300); // ser2net frees the device
    ASSERT_NO_FATAL_FAILURE(Connect());
}

TEST_F(RemoteBoard, AServerThatComesBackIsReconnectedWithTheLineSettings) {
    MapTo(server->Rfc2217Url());
    term().actReconnect->trigger(); // the tests' settings have it off
    ASSERT_NO_FATAL_FAILURE(Connect());
    const std::string lostUrl = server->Rfc2217Url();
    server.reset();
    ASSERT_TRUE(WaitFor([&] { return !serial.IsOpen() && !dialogs.messages.empty(); }, 5000));
    WaitFor([] { return false; }, 1500); // refused, and refused again
    EXPECT_FALSE(serial.IsOpen());

    // Back, on another port of this machine; COM99 is mapped to it as a [Ports] entry would be.
    server = std::make_unique<Ser2net>(home.path().toStdString(), board->Path());
    MapTo(server->Rfc2217Url());
    // Named as it was when it went away.
    const std::string back = "COM99 (" + lostUrl + ") is back";
    ASSERT_TRUE(WaitFor([&] { return Log().find(back) != std::string::npos; }, 5000)) << Log();
    EXPECT_TRUE(term().spdConnect->isChecked());
    EXPECT_TRUE(WaitFor([&] { return DeviceSpeed(board->Path()) == B115200; }, 5000))
        << DeviceSpeed(board->Path());
    serial.WriteText("2 3 + .\r");
    EXPECT_TRUE(WaitFor([&] { return Pane().find("2 3 + . 5 ") != std::string::npos; })) << Pane();
    EXPECT_EQ(dialogs.messages.size(), 1u) << dialogs.messages.back();
}

int main(int argc, char** argv) {
    return RunTestsWithQApplication(argc, argv);
}
