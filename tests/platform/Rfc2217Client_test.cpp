/*
 * Plays the server's side of a Telnet session in memory: bytes go in through Receive, what the
 * client wants to send comes out of TakeOutput, and its complaints come out of TakeNotices. Time
 * is a millisecond number handed in by the test, so the two-second limit on answers is checked
 * without waiting. Output gathers until it is taken, so a test empties it before the step whose
 * bytes it compares.
 */
#include "platform/Rfc2217Client.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using Setting = Rfc2217Client::Setting;

// One-byte strings, so that + joins them into a stream. ComPort is Telnet option 44 (0x2c), the
// one RFC 2217 uses.
const std::string IAC = "\xff", SB = "\xfa", SE = "\xf0", WILL = "\xfb", WONT = "\xfc", DO = "\xfd",
                  DONT = "\xfe", ComPort = "\x2c";

// Frames a command as a subnegotiation. The body goes in as it stands, so a 255 in it has to be
// written twice by the caller.
std::string Sb(const std::string& body) {
    return IAC + SB + ComPort + body + IAC + SE;
}
// Adds value by value, so a 0 stays in the string, where a C literal would end at it.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values)
        s += static_cast<char>(v);
    return s;
}

// A client whose server has agreed to the option, with the negotiation bytes already taken.
struct Agreed {
    Rfc2217Client c;
    Agreed() {
        c.Start();
        c.Receive(IAC + DO + ComPort + IAC + DO + "\x00" + IAC + WILL + "\x00", 0);
        // Drops the replies to the negotiation, so the next TakeOutput holds only what the test
        // itself caused.
        c.TakeOutput();
    }
};

TEST(Rfc2217Client, OffersBinarySuppressGoAheadAndTheComPortOption) {
    Rfc2217Client c;
    c.Start();
    EXPECT_EQ(c.TakeOutput(), IAC + WILL + Bytes({0}) + IAC + DO + Bytes({0}) + IAC + WILL + "\x03" + IAC +
                                  DO + "\x03" + IAC + WILL + ComPort);
    // An offer alone is not agreement; that takes the server's answer.
    EXPECT_FALSE(c.ComPortAgreed());
}

struct RequestCase {
    const char* name;
    void (*ask)(Rfc2217Client&);
    std::string wire;
};

TEST(Rfc2217Client, EachSettingTravelsAsItsComPortCommand) {
    // The rate travels as four bytes, highest first: 115200 is 0x0001C200, hence 0, 1, 0xc2, 0
    // after command 1. An empty wire string means that the call must send nothing at all.
    const RequestCase cases[] = {
        {"115200 baud", [](Rfc2217Client& c) { c.SetBaudRate(115200, 0); }, Sb(Bytes({1, 0, 1, 0xc2, 0}))},
        // A byte 255 inside a subnegotiation is doubled like any other.
        {"65535 baud", [](Rfc2217Client& c) { c.SetBaudRate(65535, 0); },
         Sb(Bytes({1, 0, 0, 255, 255, 255, 255}))},
        {"8 data bits", [](Rfc2217Client& c) { c.SetDataBits(8, 0); }, Sb(Bytes({2, 8}))},
        {"5 data bits", [](Rfc2217Client& c) { c.SetDataBits(5, 0); }, Sb(Bytes({2, 5}))},
        {"no parity", [](Rfc2217Client& c) { c.SetParity(Rfc2217Client::Parity::None, 0); },
         Sb(Bytes({3, 1}))},
        {"even parity", [](Rfc2217Client& c) { c.SetParity(Rfc2217Client::Parity::Even, 0); },
         Sb(Bytes({3, 3}))},
        {"1 stop bit", [](Rfc2217Client& c) { c.SetStopBits(1, 0); }, Sb(Bytes({4, 1}))},
        {"2 stop bits", [](Rfc2217Client& c) { c.SetStopBits(2, 0); }, Sb(Bytes({4, 2}))},
        {"DTR on", [](Rfc2217Client& c) { c.SetDtr(true, 0); }, Sb(Bytes({5, 8}))},
        {"DTR off", [](Rfc2217Client& c) { c.SetDtr(false, 0); }, Sb(Bytes({5, 9}))},
        {"break on", [](Rfc2217Client& c) { c.SetBreak(true); }, Sb(Bytes({5, 5}))},
        {"break off", [](Rfc2217Client& c) { c.SetBreak(false); }, Sb(Bytes({5, 6}))},
        {"no flow control, RTS off", [](Rfc2217Client& c) { c.SetNoFlowControlRtsOff(); },
         Sb(Bytes({5, 1})) + Sb(Bytes({5, 12}))},
        // Values that would mean "tell me yours" or that no port has are not sent.
        {"0 baud", [](Rfc2217Client& c) { c.SetBaudRate(0, 0); }, ""},
        {"4 data bits", [](Rfc2217Client& c) { c.SetDataBits(4, 0); }, ""},
        {"3 stop bits", [](Rfc2217Client& c) { c.SetStopBits(3, 0); }, ""},
    };
    for (const RequestCase& k : cases) {
        // A new client for each case, so no earlier setting can influence the bytes compared.
        Agreed a;
        k.ask(a.c);
        EXPECT_EQ(a.c.TakeOutput(), k.wire) << k.name;
    }
}

TEST(Rfc2217Client, SettingsAskedBeforeTheServerAgreesGoOutWhenItDoes) {
    Rfc2217Client c;
    c.Start();
    c.TakeOutput();
    c.SetBaudRate(9600, 0);
    c.SetDtr(false, 0);
    // Both settings are held back, in the order asked, until the option is agreed.
    EXPECT_EQ(c.TakeOutput(), "");
    // The server asks for the option itself; libtelnet agrees and the settings follow.
    c.Receive(IAC + DO + ComPort, 10);
    EXPECT_TRUE(c.ComPortAgreed());
    // 9600 is 0x2580, so the rate bytes are 0, 0, 0x25, 0x80.
    EXPECT_EQ(c.TakeOutput(), Sb(Bytes({1, 0, 0, 0x25, 0x80})) + Sb(Bytes({5, 9})));
}

TEST(Rfc2217Client, Byte255IsDoubledOutAndSingledInWithNegotiationTakenOutOfTheData) {
    Agreed a;
    // The literal is split because a hex escape would take the following b as another digit. The
    // length counts a, 255, b and \r; on the wire only the 255 grows, giving 5 bytes.
    a.c.Write(std::string("a\xff"
                          "b\r",
                          4));
    EXPECT_EQ(a.c.TakeOutput(), std::string("a\xff\xff"
                                            "b\r",
                                            5));

    // Data, an escaped 255, a notification and a negotiation, cut at awkward places.
    const std::string stream = "ok" + IAC + IAC + "!" + Sb(Bytes({107, 0x30})) + IAC + WILL + "\x03" + "\x06";
    std::string got;
    // The cuts fall after the o, between the two 255 bytes, just before the subnegotiation, and
    // inside it ahead of its command byte. The parser must carry its state from one Receive to the
    // next to give the same data each time.
    for (std::size_t cut : {1, 3, 5, 8}) {
        Agreed b;
        got = b.c.Receive(stream.substr(0, cut), 0);
        got += b.c.Receive(stream.substr(cut), 0);
        EXPECT_EQ(got, "ok\xff!\x06") << "cut at " << cut;
        EXPECT_TRUE(b.c.TakeNotices(5000).empty());
    }
}

TEST(Rfc2217Client, AnsweredSettingsAreQuietAndAnUnansweredOneIsToldOnceAfterTwoSeconds) {
    Agreed a;
    a.c.SetBaudRate(115200, 1000);
    a.c.SetDtr(false, 1000);
    a.c.TakeOutput();
    // Asked at 1000 and allowed 2000 ms, so the deadline is 3000: at 2999 nothing is told yet.
    EXPECT_EQ(a.c.NextDeadline(), 3000);
    // An answer carries the command number plus 100, so 101 confirms the baud rate and leaves only
    // DTR open.
    a.c.Receive(Sb(Bytes({101, 0, 1, 0xc2, 0})), 1200);
    EXPECT_TRUE(a.c.TakeNotices(2999).empty());
    const std::vector<std::string> told = a.c.TakeNotices(3000);
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "the remote port did not confirm DTR: Reset may not work");
    EXPECT_EQ(a.c.NextDeadline(), std::nullopt);

    // A Reset pulse asks twice more; nobody answers, and nobody is told again.
    a.c.SetDtr(true, 5000);
    a.c.SetDtr(false, 5500);
    // Asking again moves the deadline of the same setting: 5500 + 2000, not 5000 + 2000.
    EXPECT_EQ(a.c.NextDeadline(), 7500);
    EXPECT_TRUE(a.c.TakeNotices(9000).empty());
}

TEST(Rfc2217Client, ServerAnswersAreMatchedToTheirSetting) {
    Agreed a;
    a.c.SetDtr(true, 0);
    a.c.SetBaudRate(256000, 0);
    a.c.SetDataBits(7, 0);
    // An answer about flow control is not one about DTR; the rate comes back lower.
    a.c.Receive(Sb(Bytes({105, 1})) + Sb(Bytes({101, 0, 1, 0xc2, 0})) + Sb(Bytes({102, 7})), 100);
    // Data bits came back as asked and give no notice. The differing rate is told first, then DTR,
    // whose two seconds have run out by 2000.
    const std::vector<std::string> told = a.c.TakeNotices(2000);
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[0], "the remote port set the baud rate to 115200, not 256000");
    EXPECT_EQ(told[1], "the remote port did not confirm DTR: Reset may not work");
}

TEST(Rfc2217Client, AServerWithoutTheOptionIsToldOnceForAllSettings) {
    Rfc2217Client c;
    c.Start();
    c.Receive(IAC + DONT + ComPort + IAC + WONT + "\x00", 0);
    c.SetBaudRate(9600, 0);
    c.SetDataBits(8, 0);
    c.SetDtr(false, 0);
    EXPECT_EQ(c.TakeOutput().find(Sb(Bytes({1}))), std::string::npos);
    const std::vector<std::string> told = c.TakeNotices(2000);
    // Three settings were asked, yet the refusal of the option gives a single notice in place of
    // one for each.
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0], "the remote port did not agree to RFC 2217: its line settings and DTR stay as the "
                       "server has them");
}

} // namespace
