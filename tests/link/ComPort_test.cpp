/*
 * Drives a ComPort against a fake link, dialogs and clock, so that writes, the write timeout and
 * received text can be checked without hardware or real waiting. Nothing moves by itself: a test
 * writes or queues input, then calls ProcessOnce to deliver a link event or RunUntil to let the
 * timer tick. Received text ends up both in ReceiveBuffer, which is cut to a limit, and in the
 * show callback, which gets it whole.
 */
#include "link/ComPort.h"
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeSerialLink.h"

#include <gtest/gtest.h>

namespace {
struct ComFixture : ::testing::Test {
    // pump needs clock, link needs pump, and com needs link, dialogs and timer2, so each must be
    // declared after what it is given.
    FakeClock clock;
    FakeEventPump pump{clock};
    FakeDialogs dialogs;
    FakeSerialLink link{pump};
    std::unique_ptr<TickTimer> timer2 = clock.CreateTimer(1000);
    ComPort com{link, dialogs, *timer2};
    std::string shown;
    void SetUp() override {
        link.open = true;
        link.number = 3;
        com.show = [this](const std::string& t) { shown += t; };
    }
};
} // namespace

// A write returns at once; until the first transmitter-empty event the write timer watches it.
TEST_F(ComFixture, AWriteReturnsAtOnceAndTheTimerWatchesOnlyUntilTheFirstTransmitterEvent) {
    com.writeToCom("2 3 + .\r");
    EXPECT_EQ(link.written, "2 3 + .\r");
    EXPECT_EQ(pump.calls, 0u);
    EXPECT_TRUE(timer2->Enabled());
    pump.ProcessOnce(); // the transmitter-empty event
    EXPECT_TRUE(com.TxEmpty);
    EXPECT_FALSE(timer2->Enabled());
    link.txEmptyEvents = false; // once one has come, a later write is not watched
    com.writeToCom("x");
    EXPECT_FALSE(timer2->Enabled());
    EXPECT_TRUE(dialogs.messages.empty());
}

TEST_F(ComFixture, NoTransmitterEventIsToldAfterFifteenTicksOnce) {
    link.txEmptyEvents = false;
    com.writeToCom("x");
    // The timer ticks every 1000 ms, so 14999 stops after tick 14 and the message is due at tick
    // 15. Running on to 20000 shows that the timer is off by then: WriteTicks stays at 15 and no
    // second message comes.
    clock.RunUntil(14999);
    EXPECT_TRUE(dialogs.messages.empty());
    clock.RunUntil(20000);
    EXPECT_EQ(com.WriteTicks, 15);
    EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Time out writing to com port"});
    EXPECT_FALSE(timer2->Enabled());
}

TEST_F(ComFixture, AnEmptyWriteWritesNothing) {
    link.txEmptyEvents = false;
    com.writeToCom("");
    EXPECT_FALSE(timer2->Enabled());
    EXPECT_EQ(link.written, "");
}

TEST_F(ComFixture, WriteErrorsLeaveBeforeTheWait) {
    link.open = false;
    EXPECT_THROW(com.writeToCom("x"), SerialError);
    EXPECT_FALSE(timer2->Enabled());
}

TEST_F(ComFixture, ReceiveBufferPastItsLimitKeepsTheNewestTextAndTheTextStillShows) {
    com.ReceiveBuffer = std::string(2395, 'a');
    // 2395 characters and 11 new ones make 2406, 6 over the limit of 2400, so the 6 oldest go and
    // 2389 remain before the new text.
    link.Receive("0123456789\x06");
    pump.ProcessOnce();
    EXPECT_EQ(com.ReceiveBuffer, std::string(2389, 'a') + "0123456789\x06");
    EXPECT_EQ(shown, "0123456789\x06");

    com.ReceiveBuffer = std::string(100, 'a');
    link.Receive(std::string(3000, 'b') + "\x06"); // one read longer than the limit
    pump.ProcessOnce();
    EXPECT_EQ(com.ReceiveBuffer, std::string(2399, 'b') + "\x06");

    com.ReceiveBuffer = std::string(2390, 'a');
    link.Receive("0123456789"); // exactly 2400 stays whole
    pump.ProcessOnce();
    EXPECT_EQ(com.ReceiveBuffer, std::string(2390, 'a') + "0123456789");
}

TEST_F(ComFixture, AReceiveEventWithNothingWaitingShowsAnEmptyText) {
    int shows = 0;
    com.show = [&](const std::string& t) {
        ++shows;
        EXPECT_EQ(t, "");
    };
    link.Receive("");
    pump.ProcessOnce();
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(com.ReceiveBuffer, "");
}

TEST(DeviceLostMessage, NamesTheErrorOnlyWhenItSaysWhy) {
    const std::string gone = "COM4 (/dev/ttyUSB0) went away; the port has been closed.";
    EXPECT_EQ(DeviceLostMessage("COM4 (/dev/ttyUSB0)", "Input/output error"),
              gone + " Error: Input/output error");
    // These texts give no reason for the loss, so the message ends without them.
    for (const char* noCause : {"", "Resource temporarily unavailable", "Inappropriate ioctl for device"})
        EXPECT_EQ(DeviceLostMessage("COM4 (/dev/ttyUSB0)", noCause), gone) << noCause;
}
