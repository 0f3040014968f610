#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakePortControl.h"
#include "support/FakeRichPane.h"
#include "support/FakeSerialLink.h"
#include "terminal/PortControl.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace {

struct PortControlTest : ::testing::Test {
    FakeClock clock;
    FakeEventPump pump{clock};
    FakeDialogs dialogs;
    FakeSerialLink link{pump};
    FakeRichPane pane;
    std::unique_ptr<PortControl> port;
    std::vector<bool> states; // what openChanged said, in turn
    std::vector<std::string> lost;
    int backs = 0;

    void SetUp() override {
        link.ports = {{"COM10", "/dev/ttyUSB0", 10, "/dev/ttyUSB0", "/dev/serial/by-id/usb-kp"},
                      {"COM2", "/dev/ttyS1", 2, "/dev/ttyS1"},
                      {"COM99", "/dev/pts/4", 99}};
        port = std::make_unique<PortControl>(link, dialogs, clock, pane);
        port->openChanged = [this](bool open) { states.push_back(open); };
        port->lost = [this](const std::string& message) { lost.push_back(message); };
        port->back = [this] { ++backs; };
        port->RefreshList();
    }
    // A fresh port object on a closed link that opens.
    void Restart() {
        port.reset();
        SetUp();
        link.openError.reset();
    }
    // Chooses an entry by name and connects.
    void Connect(const std::string& name) {
        for (std::size_t i = 0; i < port->Listed().size(); ++i)
            if (port->Listed()[i].name == name) port->ChooseEntry(static_cast<int>(i));
        ASSERT_TRUE(port->ConnectPressed());
    }
};

} // namespace

TEST_F(PortControlTest, TheListIsSortedAsTextBehindNoneAndKnowsTheDevicesAgain) {
    const std::vector<ListedPort>& listed = port->Listed();
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[0].name, "<none>");
    EXPECT_EQ(listed[1].name, "COM10"); // as text, COM10 before COM2
    EXPECT_EQ(listed[2].name, "COM2");
    EXPECT_EQ(listed[3].name, "COM99");
    EXPECT_EQ(listed[1].device, "/dev/serial/by-id/usb-kp"); // the by-id name finds it again
    EXPECT_EQ(listed[2].device, "/dev/ttyS1");
    EXPECT_EQ(listed[3].device, "/dev/pts/4"); // no device given: the tooltip names it
    EXPECT_EQ(port->PortNumberOfEntry(0), 0);
    EXPECT_EQ(port->PortNumberOfEntry(2), 2);
    EXPECT_EQ(port->PortNumberOfEntry(4), 0);
    EXPECT_EQ(port->PortNumberOfEntry(-1), 0);

    // The port in use keeps its entry after a refresh, wherever it now stands.
    EXPECT_EQ(port->RefreshList(), -1);
    link.number = 99;
    EXPECT_EQ(port->RefreshList(), 3);
    link.ports.erase(link.ports.begin());
    EXPECT_EQ(port->RefreshList(), 2);
    link.number = 7; // not listed
    EXPECT_EQ(port->RefreshList(), -1);
}

TEST_F(PortControlTest, AStoredChoiceGoesByNameThenDeviceAndNeverOpensAStranger) {
    struct Case {
        int stored;
        std::string name, device;
        int entry;
    } cases[] = {
        {3, "COM2", "", 2},                         // the name wins over the place
        {3, "COM5", "/dev/serial/by-id/usb-kp", 1}, // renumbered: found by its device
        {3, "COM5", "/dev/serial/by-id/gone", 0},   // remembered but not here: none
        {2, "", "", 2},                             // a file naming no port: by the place
        {9, "", "", -1},                            // a place past the list: no choice
        {-1, "", "", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(port->EntryOfStored(c.stored, c.name, c.device), c.entry) << c.name << " " << c.device;
}

TEST_F(PortControlTest, ConnectOpensTheChosenPortAndAPressMoreClosesIt) {
    EXPECT_FALSE(port->ConnectPressed());
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Select a port first"});
    EXPECT_FALSE(link.open);

    Connect("COM2");
    EXPECT_TRUE(link.open);
    EXPECT_EQ(link.number, 2);
    EXPECT_EQ(states, std::vector<bool>{true});
    EXPECT_FALSE(port->ConnectPressed());
    EXPECT_FALSE(link.open);

    // A failing open leaves the port closed and tells nothing of an open port.
    link.openError = "Cannot open COM2";
    EXPECT_THROW(port->ConnectPressed(), SerialError);
    EXPECT_FALSE(link.open);
    EXPECT_EQ(states, std::vector<bool>{true});
}

TEST_F(PortControlTest, ChoosingAnotherEntryWhileOpenMovesTheConnection) {
    Connect("COM2");
    port->ChooseEntry(3);
    EXPECT_TRUE(link.open);
    EXPECT_EQ(link.number, 99);
    EXPECT_EQ(link.closeCount, 1);
    EXPECT_EQ(states, (std::vector<bool>{true, false, true}));

    port->ChooseEntry(0);
    EXPECT_FALSE(link.open);
    EXPECT_EQ(link.number, 0);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"No port selected: the port is closed"});

    // At start the stored choice changes nothing of a port that is open already.
    Connect("COM2");
    port->ChooseEntryWhileClosed(3);
    EXPECT_EQ(link.number, 2);
}

TEST_F(PortControlTest, TheLineSettingsMapTheListEntriesAndSayWhatCannotBeHad) {
    Connect("COM2");
    port->ApplyLine({12, 0, 4, true}); // 115200, "1", "8", DTR low
    EXPECT_EQ(link.baud, 115200);
    EXPECT_EQ(link.stopBits, StopBits::One);
    EXPECT_EQ(link.dataBits, 8);
    EXPECT_EQ(link.dtrHistory.back(), true);
    EXPECT_TRUE(dialogs.messages.empty());

    port->ApplyLine({6, 1, -1, false}); // "1.5" gives two; no data-bits entry keeps them
    EXPECT_EQ(link.baud, 9600);
    EXPECT_EQ(link.stopBits, StopBits::Two);
    EXPECT_EQ(link.dataBits, 8);
    EXPECT_EQ(dialogs.messages,
              std::vector<std::string>{"Sorry 1.5 stop bits not available at this time, using 2"});

    EXPECT_EQ(port->UsableDataBits(0), 1); // "4" is had as "5"
    EXPECT_EQ(port->UsableDataBits(-1), 1);
    EXPECT_EQ(port->UsableDataBits(3), 3);
    EXPECT_EQ(dialogs.messages.size(), 3u);
    port->ChooseDataBits(1);
    EXPECT_EQ(link.dataBits, 5);

    // A setting changed on an open port reopens it; a closed one only stores it.
    EXPECT_TRUE(port->Reopen());
    EXPECT_TRUE(link.open);
    EXPECT_EQ(link.closeCount, 1);
    link.Close();
    EXPECT_FALSE(port->Reopen());
    EXPECT_FALSE(link.open);
}

// Only a local device is opened again for a new line setting: a network port keeps its
// connection, and so a send running on it; a raw one says once that it has no line settings.
TEST(LineSettingChange, ReopensOnlyWhatNeedsItAndARawNetworkPortSaysSoOnce) {
    using Change = SerialLink::LineChange;
    const std::string noLine = "COM20 (socket://lab-pi:4000) is a raw network port: it has no line "
                               "settings, the server's own apply";
    const struct {
        Change change;
        int closes;
        std::vector<bool> states;
        int told;
    } cases[] = {
        {Change::Reopen, 2, {true, false, true, false, true}, 0},
        {Change::Applied, 0, {true}, 0},
        {Change::Meaningless, 0, {true}, 1},
    };
    for (const auto& c : cases) {
        FakeClock clock;
        FakeEventPump pump{clock};
        FakeDialogs dialogs;
        FakeSerialLink link{pump};
        FakeRichPane pane;
        link.ports = {{"COM20", "socket://lab-pi:4000", 20}};
        link.lineChange = c.change;
        PortControl port(link, dialogs, clock, pane);
        std::vector<bool> states;
        port.openChanged = [&](bool open) { states.push_back(open); };
        port.RefreshList();
        port.ChooseEntry(1);
        ASSERT_TRUE(port.ConnectPressed());
        EXPECT_TRUE(port.Reopen());
        EXPECT_TRUE(port.Reopen());
        EXPECT_TRUE(link.open);
        EXPECT_EQ(link.closeCount, c.closes);
        EXPECT_EQ(states, c.states);
        const std::string text = pane.Text();
        int told = 0;
        for (std::size_t at = text.find(noLine); at != std::string::npos; at = text.find(noLine, at + 1))
            ++told;
        EXPECT_EQ(told, c.told) << text;
    }
}

TEST_F(PortControlTest, ALostPortIsToldAndBroughtBackWhenItReturns) {
    Connect("COM10");
    link.openError = "Cannot open COM10: No such file or directory";
    link.LoseDevice("COM10 (/dev/ttyUSB0)", "Input/output error");
    EXPECT_EQ(states, (std::vector<bool>{true, false}));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0], "COM10 (/dev/ttyUSB0) went away; the port has been closed. Error: Input/output error");
    EXPECT_TRUE(port->Reconnecting());

    clock.RunUntil(2500);
    EXPECT_EQ(backs, 0);
    link.openError.reset();
    clock.RunUntil(3500);
    EXPECT_TRUE(link.open);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(states.back(), true);
    EXPECT_NE(pane.Text().find("COM10 (/dev/ttyUSB0) is back"), std::string::npos);
    EXPECT_FALSE(port->Reconnecting());

    // Switched off, a lost port stays closed; a choice of the user ends the tries as well.
    port->SetReconnect(false);
    link.LoseDevice("COM10 (/dev/ttyUSB0)");
    EXPECT_FALSE(port->Reconnecting());
    port->SetReconnect(true);
    ASSERT_TRUE(port->ConnectPressed());
    link.LoseDevice("COM10 (/dev/ttyUSB0)");
    EXPECT_TRUE(port->Reconnecting());
    port->ChooseEntry(2);
    EXPECT_FALSE(port->Reconnecting());
}

// Every way an open link ends leaves one line in the message pane that names the port and says
// why; a board that keeps dropping out is not told of at every drop.
TEST_F(PortControlTest, TheEndOfALinkIsOneLineThatNamesThePortAndWhy) {
    struct Case {
        const char* name;
        std::function<void(PortControlTest&)> end;
        std::string told;
    };
    const Case cases[] = {
        {"disconnect", [](PortControlTest& t) { t.port->ConnectPressed(); },
         "\r\nDisconnected from COM2 (/dev/ttyS1)"},
        {"another port", [](PortControlTest& t) { t.port->ChooseEntry(3); },
         "\r\nDisconnected from COM2 (/dev/ttyS1): COM99 (/dev/pts/4) chosen"},
        {"no port", [](PortControlTest& t) { t.port->ChooseEntry(0); },
         "\r\nDisconnected from COM2 (/dev/ttyS1): no port chosen"},
        {"another port that does not open",
         [](PortControlTest& t) {
             t.link.openError = "Cannot open COM99";
             EXPECT_THROW(t.port->ChooseEntry(3), SerialError);
         },
         "\r\nDisconnected from COM2 (/dev/ttyS1): COM99 (/dev/pts/4) chosen"
         "\r\nCOM99 (/dev/pts/4) could not be opened: Cannot open COM99; no port is open"},
        {"a line setting and the port does not open again",
         [](PortControlTest& t) {
             t.link.openError = "Cannot open COM2";
             EXPECT_THROW(t.port->Reopen(), SerialError);
         },
         "\r\nCOM2 (/dev/ttyS1) could not be opened again with the new line settings: Cannot open COM2; no "
         "port is open"},
    };
    for (const Case& c : cases) {
        Restart();
        Connect("COM2");
        const std::size_t before = pane.Text().size();
        c.end(*this);
        EXPECT_EQ(pane.Text().substr(before), c.told) << c.name;
    }

    // A board that drops out again as soon as it is back: four lines, then no more tries.
    Restart();
    Connect("COM2");
    const std::size_t before = pane.Text().size();
    for (int second = 0; second < 10; ++second) {
        if (link.open) link.LoseDevice("COM2 (/dev/ttyS1)");
        clock.RunUntil(clock.NowMs() + 1000);
    }
    EXPECT_EQ(pane.Text().substr(before),
              "\r\nCOM2 (/dev/ttyS1) went away; the port has been closed."
              "\r\nTrying to open it again every second"
              "\r\nCOM2 (/dev/ttyS1) is back"
              "\r\nCOM2 (/dev/ttyS1) went away; the port has been closed."
              "\r\nIt went away again as soon as it was back: no more tries (press "
              "connect to try again)");
}

// A server that gives the port to whoever connects last took it from us for another of our
// programs: nothing is opened while that one has it, however long, and the port is back at the
// first try after it let go; taken again at once, it is waited for again.
TEST_F(PortControlTest, APortAnotherOfOurProgramsTookIsWaitedForNotTakenBack) {
    Connect("COM10");
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        const int attempts = link.openAttempts;
        link.heldElsewhere = true;
        link.LoseDevice("COM10 (socket://lab-pi:4000)", "The remote host closed the connection");
        ASSERT_EQ(lost.size(), static_cast<std::size_t>(round));
        EXPECT_EQ(lost.back(),
                  "COM10 (socket://lab-pi:4000) was taken by another program; the port has been closed.");
        EXPECT_TRUE(port->Reconnecting());
        clock.RunUntil(clock.NowMs() + 60000);
        EXPECT_EQ(link.openAttempts, attempts);
        EXPECT_FALSE(link.open);
        link.heldElsewhere = false;
        clock.RunUntil(clock.NowMs() + Reconnect::IntervalMs);
        EXPECT_TRUE(link.open);
        EXPECT_EQ(backs, round);
    }
    const std::string text = pane.Text(), wait = "It is opened again once that program lets it go";
    EXPECT_NE(text.find(wait), text.rfind(wait)) << text; // said at both losses
    EXPECT_EQ(pane.Text().find("no more tries"), std::string::npos);
}

TEST_F(PortControlTest, TheResetPulsesDtrTheOtherWayAndTellsWhatItDid) {
    struct Case {
        bool open, hasDtr, dtrLow;
        std::vector<bool> dtr;
        std::string told;
    } cases[] = {
        {true, true, false, {true, false}, "DTR pulsed 500 ms on COM2"},
        {true, true, true, {false, true}, "DTR pulsed 500 ms on COM2"},
        {true, false, false, {true, false}, "COM2 has no DTR line: the board was not reset"},
        {false, true, false, {}, "No port is open: the board was not reset"},
    };
    for (const Case& c : cases) {
        link.open = c.open;
        link.number = 2;
        link.hasDtr = c.hasDtr;
        link.dtrHistory.clear();
        const std::int64_t slept = clock.sleptMs;
        std::vector<bool> during; // the line while the window shows the reset
        port->PulseReset(c.dtrLow, [&] { during = link.dtrHistory; });
        EXPECT_EQ(link.dtrHistory, c.dtr) << c.told;
        if (c.open) {
            EXPECT_EQ(during, std::vector<bool>{!c.dtrLow});
        }
        EXPECT_EQ(clock.sleptMs - slept, PortControl::ResetPulseMs);
        const std::string text = pane.Text();
        EXPECT_EQ(text.substr(text.size() - c.told.size()), c.told);
    }
}

TEST_F(PortControlTest, ABreakGoesOnlyToAnOpenPortThatCanSendOne) {
    std::vector<std::string> events;
    port->lineEvent = [&](const std::string& what) { events.push_back(what); };
    int before = 0;
    port->SendBreak([&] { ++before; });
    EXPECT_EQ(before, 0);
    EXPECT_NE(pane.Text().find("No port is open: no break was sent"), std::string::npos);

    Connect("COM2");
    port->SendBreak([&] { ++before; });
    EXPECT_EQ(before, 1);
    EXPECT_EQ(link.breaks, std::vector<int>{PortControl::BreakMs});
    EXPECT_EQ(events, std::vector<std::string>{"BREAK 250 ms"});
    EXPECT_NE(pane.Text().find("Break sent for 250 ms on COM2"), std::string::npos);

    link.canBreak = false;
    port->SendBreak({});
    EXPECT_EQ(events.size(), 1u);
    EXPECT_NE(pane.Text().find("COM2 cannot send a break"), std::string::npos);
}

TEST_F(PortControlTest, ShutClosesThePortAndLetsNoEventThrough) {
    Connect("COM2");
    port->Shut();
    EXPECT_FALSE(link.open);
    link.open = true;
    link.LoseDevice("COM2");
    EXPECT_TRUE(lost.empty());
}

namespace {

// A port on another machine whose connection takes a while.
struct NetworkPort : FakePortControl {
    std::vector<bool> states;
    int connects = 0, backs = 0;
    std::vector<std::string> connectingTo;

    NetworkPort() {
        link.ports = {{"COM2", "/dev/ttyS1", 2, "/dev/ttyS1"}, {"COM20", "socket://lab-pi:4000", 20}};
        port.RefreshList();
        port.openChanged = [this](bool open) { states.push_back(open); };
        port.connected = [this] { ++connects; };
        port.back = [this] { ++backs; };
        port.connectingTo = [this](const std::string& to) { connectingTo.push_back(to); };
        link.slowConnect = true;
        port.ChooseEntry(2);
    }
    // Presses connect: the connection is under way, nothing says the port is open.
    void StartConnecting() {
        EXPECT_FALSE(port.ConnectPressed());
        EXPECT_TRUE(port.Connecting());
        EXPECT_TRUE(link.connecting);
        EXPECT_TRUE(states.empty());
        EXPECT_EQ(connects, 0);
        EXPECT_EQ(connectingTo, std::vector<std::string>{"COM20 (socket://lab-pi:4000)"});
    }
    // Connected at once, then the connection dropped; what follows reconnects slowly.
    void ConnectAndLose() {
        link.slowConnect = false;
        ASSERT_TRUE(port.ConnectPressed());
        link.slowConnect = true;
        link.LoseDevice("COM20 (socket://lab-pi:4000)");
    }
    void Made(const std::string& error = "") {
        link.Connection(error);
        pump.ProcessOnce();
    }
};

} // namespace

TEST(NetworkPort, ConnectWaitsForTheConnectionWithoutBlockingAndThenAppliesTheLine) {
    NetworkPort t;
    t.StartConnecting();
    EXPECT_NE(t.pane.Text().find("Connecting to COM20 (socket://lab-pi:4000) ..."), std::string::npos);
    t.clock.RunUntil(t.clock.NowMs() + 2000);
    EXPECT_TRUE(t.port.Connecting());

    t.Made();
    EXPECT_TRUE(t.link.open);
    EXPECT_FALSE(t.port.Connecting());
    EXPECT_EQ(t.states, std::vector<bool>{true});
    EXPECT_EQ(t.connects, 1);
    EXPECT_EQ(t.connectingTo.back(), "");
    EXPECT_NE(t.pane.Text().find("Connected to COM20 (socket://lab-pi:4000)"), std::string::npos);
    // The time-out of that connection is over with it.
    t.clock.RunUntil(t.clock.NowMs() + 10000);
    EXPECT_TRUE(t.link.open);
    EXPECT_TRUE(t.dialogs.messages.empty());

    // A line setting keeps the connection: the remote port has taken it in-band.
    t.link.lineChange = SerialLink::LineChange::Applied;
    EXPECT_TRUE(t.port.Reopen());
    EXPECT_TRUE(t.link.open);
    EXPECT_FALSE(t.port.Connecting());
    EXPECT_EQ(t.link.closeCount, 0);
    EXPECT_EQ(t.states, std::vector<bool>{true});
}

TEST(NetworkPort, EveryWayAnAttemptEndsLeavesThePortClosedAndNothingUnderWay) {
    struct Case {
        const char* name;
        std::function<void(NetworkPort&)> end;
        std::vector<std::string> boxes;   // what the user is shown
        int abandoned;                    // connections the link was told to drop
        bool toldGivenUp = abandoned > 0; // in the pane (a closing window has no one to tell)
    };
    const Case cases[] = {
        {"refused",
         [](NetworkPort& t) { t.Made("Cannot open COM20 (socket://lab-pi:4000): Connection refused"); },
         {"Cannot open COM20 (socket://lab-pi:4000): Connection refused"},
         0},
        {"no answer in time",
         [](NetworkPort& t) {
             t.clock.RunUntil(t.clock.NowMs() + PortControl::ConnectTimeoutMs - 1);
             EXPECT_TRUE(t.port.Connecting());
             t.clock.RunUntil(t.clock.NowMs() + 1);
         },
         {"Cannot open the port: Socket operation timed out"},
         0},
        {"connect pressed again", [](NetworkPort& t) { EXPECT_FALSE(t.port.ConnectPressed()); }, {}, 1},
        {"another port chosen", [](NetworkPort& t) { t.port.ChooseEntry(1); }, {}, 1},
        {"the window closed", [](NetworkPort& t) { t.port.Close(); }, {}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkPort t;
        t.StartConnecting();
        c.end(t);
        EXPECT_FALSE(t.port.Connecting());
        EXPECT_FALSE(t.link.open);
        EXPECT_FALSE(t.link.connecting);
        EXPECT_EQ(t.link.abandoned, c.abandoned);
        EXPECT_EQ(t.dialogs.messages, c.boxes);
        for (const std::string& box : c.boxes)
            EXPECT_NE(t.pane.Text().find(box), std::string::npos);
        EXPECT_EQ(t.connectingTo.back(), "");
        EXPECT_EQ(t.connects, 0);
        EXPECT_EQ(std::count(t.states.begin(), t.states.end(), true), 0);
        EXPECT_EQ(t.pane.Text().find("Gave up connecting to COM20") != std::string::npos, c.toldGivenUp);
        // Whatever the network says later opens nothing, and no time-out fires.
        t.Made();
        t.clock.RunUntil(t.clock.NowMs() + 10000);
        EXPECT_FALSE(t.link.open);
        EXPECT_EQ(t.dialogs.messages, c.boxes);
    }
}

TEST(NetworkPort, AReconnectGoesOnAsSoonAsTheConnectionIsThere) {
    NetworkPort t;
    ASSERT_NO_FATAL_FAILURE(t.ConnectAndLose());
    EXPECT_NE(t.pane.Text().find("COM20 (socket://lab-pi:4000) went away; the port has been closed."),
              std::string::npos);
    t.clock.RunUntil(t.clock.NowMs() + 1000); // the first try starts a connection
    EXPECT_TRUE(t.link.connecting);
    EXPECT_FALSE(t.port.Connecting()); // the reconnect's, not the window's
    t.clock.RunUntil(t.clock.NowMs() + 300);
    const std::int64_t made = t.clock.NowMs();
    t.Made();
    EXPECT_TRUE(t.link.open);
    EXPECT_EQ(t.backs, 1);
    EXPECT_EQ(t.clock.NowMs(), made);        // not at the next second's try
    EXPECT_TRUE(t.dialogs.messages.empty()); // the box about the loss is the window's
}

TEST(NetworkPort, AReconnectStartsAfreshWhenItsConnectionHangsAndStopsItWhenTheUserTakesOver) {
    NetworkPort t;
    ASSERT_NO_FATAL_FAILURE(t.ConnectAndLose());
    t.clock.RunUntil(t.clock.NowMs() + 1000);
    EXPECT_EQ(t.link.openAttempts, 2); // the connect's, then the reconnect's
    // Under way for as long as a connect may wait: given up, and made anew at the next try.
    t.clock.RunUntil(t.clock.NowMs() + PortControl::ConnectTimeoutMs - 1);
    EXPECT_TRUE(t.link.connecting);
    t.clock.RunUntil(t.clock.NowMs() + 1);
    EXPECT_FALSE(t.link.connecting);
    EXPECT_EQ(t.link.openAttempts, 2);
    t.clock.RunUntil(t.clock.NowMs() + 1000);
    EXPECT_EQ(t.link.openAttempts, 3);
    EXPECT_TRUE(t.link.connecting);
    EXPECT_TRUE(t.dialogs.messages.empty()); // a try that fails tells nothing

    t.port.ChooseEntry(1);
    EXPECT_FALSE(t.link.connecting);
    EXPECT_EQ(t.link.abandoned, 1);
    t.Made();
    EXPECT_FALSE(t.link.open);
}
