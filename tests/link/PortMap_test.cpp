/*
 * Checks how serial devices get COM numbers and how such numbers are read from settings and from
 * text. Explicit entries take their numbers first; detected devices then fill the lowest free
 * numbers, ttyS before ttyUSB before ttyACM, and other devices follow. The list comes back ordered
 * by number.
 */
#include "link/PortMap.h"
#include "platform/IniFile.h"

#include <gtest/gtest.h>

namespace {
std::vector<std::string> Names(const std::vector<PortMapping>& ports) {
    std::vector<std::string> out;
    for (const auto& p : ports)
        out.push_back(p.Name() + "=" + p.device);
    return out;
}
} // namespace

TEST(PortMap, NumbersDetectedDevicesAfterExplicitOnes) {
    struct Case {
        const char* name;
        ExplicitPorts explicitPorts;
        std::vector<std::string> dev;
        std::vector<std::string> expected;
    } cases[] = {
        {"no devices", {}, {}, {}},
        {"families in order",
         {},
         {"ttyACM0", "ttyUSB0", "ttyS0", "ttyUSB1"},
         {"COM1=/dev/ttyS0", "COM2=/dev/ttyUSB0", "COM3=/dev/ttyUSB1", "COM4=/dev/ttyACM0"}},
        {"counting stops at the first missing number", {}, {"ttyUSB0", "ttyUSB2"}, {"COM1=/dev/ttyUSB0"}},
        {"a family without number 0 is not listed", {}, {"ttyS1", "ttyACM0"}, {"COM1=/dev/ttyACM0"}},
        {"explicit numbers are reserved",
         {{1, "/dev/pts/4"}, {3, "/dev/ttyX"}},
         {"ttyUSB0", "ttyUSB1"},
         {"COM1=/dev/pts/4", "COM2=/dev/ttyUSB0", "COM3=/dev/ttyX", "COM4=/dev/ttyUSB1"}},
        {"an explicitly mapped device is not listed twice",
         {{7, "/dev/ttyUSB0"}},
         {"ttyUSB0", "ttyUSB1"},
         {"COM1=/dev/ttyUSB1", "COM7=/dev/ttyUSB0"}},
        {"the first explicit entry for a number wins",
         {{99, "/dev/pts/1"}, {99, "/dev/pts/2"}},
         {},
         {"COM99=/dev/pts/1"}},
    };
    // With 1 and 3 taken explicitly, ttyUSB0 gets 2 and ttyUSB1 gets 4. With ttyUSB0 explicitly on
    // 7, ttyUSB1 moves up to 1, since a device already listed uses no second number.
    for (const Case& c : cases) {
        DeviceListing d;
        d.devNames = c.dev;
        EXPECT_EQ(Names(MapPorts(c.explicitPorts, d)), c.expected) << c.name;
    }
}

TEST(PortMap, OtherDevicesAreNumberedLastInTheirOrder) {
    DeviceListing d;
    d.devNames = {"ttyUSB0"};
    // /dev/pts/3 is already on 2, so it is skipped here and the remaining two get 3 and 4.
    d.others = {"/dev/cu.usbserial-A50", "/dev/cu.Bluetooth", "/dev/pts/3"};
    EXPECT_EQ(Names(MapPorts({{2, "/dev/pts/3"}}, d)),
              (std::vector<std::string>{"COM1=/dev/ttyUSB0", "COM2=/dev/pts/3", "COM3=/dev/cu.usbserial-A50",
                                        "COM4=/dev/cu.Bluetooth"}));
}

TEST(PortMap, ByIdNamesBecomeTooltips) {
    DeviceListing d;
    d.devNames = {"ttyUSB0"};
    // The key is the link's name and the value is the device it leads to; a device with no such
    // entry shows its path alone.
    d.byId["usb-FTDI_FT232R-if00-port0"] = "/dev/ttyUSB0";
    auto ports = MapPorts({{5, "/dev/pts/3"}}, d);
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(ports[0].Tooltip(), "/dev/ttyUSB0 (usb-FTDI_FT232R-if00-port0)");
    EXPECT_EQ(ports[1].Tooltip(), "/dev/pts/3");
}

TEST(PortMap, ParsesThePortsSectionAndTheVariable) {
    IniFile ini =
        IniFile::Parse("[Comms]\nCOM1=/dev/no\n[ports]\ncom7 = /dev/ttyUSB0\nCOM8=/dev/serial/by-id/usb-x\n"
                       "COMx=/dev/bad\nLPT1=/dev/lp0\nCOM9=\n[Other]\nCOM2=/dev/no\n");
    EXPECT_EQ(ParsePortsSection(ini), (ExplicitPorts{{7, "/dev/ttyUSB0"}, {8, "/dev/serial/by-id/usb-x"}}));
    EXPECT_EQ(ParsePortsVariable("COM99=/dev/pts/4;COM98=/dev/pts/5;;junk;COM0=/dev/x"),
              (ExplicitPorts{{99, "/dev/pts/4"}, {98, "/dev/pts/5"}}));
    EXPECT_TRUE(ParsePortsVariable("").empty());
}

TEST(PortMap, PortNumberOfText) {
    // 0 means that the text names no port. Once it starts with COM, the rest must be a whole
    // number, or the call throws.
    EXPECT_EQ(PortNumberOfText("COM1"), 1);
    EXPECT_EQ(PortNumberOfText("COM10"), 10);
    EXPECT_EQ(PortNumberOfText("<none>"), 0);
    EXPECT_EQ(PortNumberOfText(""), 0);
    EXPECT_EQ(PortNumberOfText("com3"), 0); // upper case only
    EXPECT_EQ(PortNumberOfText("LPT1"), 0);
    EXPECT_THROW(PortNumberOfText("COMX"), std::invalid_argument);
    EXPECT_THROW(PortNumberOfText("COM"), std::invalid_argument);
    EXPECT_THROW(PortNumberOfText("COM1a"), std::invalid_argument);
}

TEST(PortMap, SortsAsTextWithoutRegardToCase) {
    std::vector<std::string> names{"COM2", "<none>", "COM10", "com3", "COM1"};
    SortPortNames(names);
    // As text, COM10 stands before COM2, and < sorts ahead of the letters.
    EXPECT_EQ(names, (std::vector<std::string>{"<none>", "COM1", "COM10", "COM2", "com3"}));
}
