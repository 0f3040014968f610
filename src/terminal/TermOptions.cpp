/*
 * Carries the terminal window's options between the ini file and a TermOptions. Reading starts
 * from a default-built struct and offers its own fields as the fallbacks, so a missing entry keeps
 * its default. The numbers are brought into range on reading.
 */
#include "terminal/TermOptions.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace {
constexpr int LogLimitMBDefault = static_cast<int>(SessionLog::DefaultLimit >> 20);
constexpr int LogLimitMBMax = 1 << 20; // a terabyte
} // namespace

TermOptions ReadTermOptions(const IniFile& ini) {
    TermOptions o;
    o.PortName = ini.ReadString("Comms", "PortName", o.PortName);
    o.PortDevice = ini.ReadString("Comms", "PortDevice", o.PortDevice);
    // Only the entry's presence counts here; WriteTermOptions does not store this flag.
    o.FontStored = ini.Find("Window", "Font").has_value();
    o.FontSize = std::clamp(ini.ReadInteger("Window", "FontSize", o.FontSize), 4, 72);
    o.MessagesHeight = std::max(0, ini.ReadInteger("Window", "MessagesHeight", o.MessagesHeight));
    o.ScrollbackLines = std::clamp(ini.ReadInteger("Term", "ScrollbackLines", o.ScrollbackLines),
                                   ScrollbackMin, ScrollbackMax);
    o.Timestamps = ini.ReadBool("Term", "Timestamps", o.Timestamps);
    o.LogSession = ini.ReadBool("Term", "LogSession", o.LogSession);
    o.LogFile = ini.ReadString("Term", "LogFile", o.LogFile);
    // Widened to 64 bits before the shift: the largest limit, 1 << 20 MB, is 2^40 bytes and would
    // overflow a 32-bit int.
    o.LogLimit = static_cast<std::uint64_t>(
                     std::clamp(ini.ReadInteger("Term", "LogLimitMB", LogLimitMBDefault), 1, LogLimitMBMax))
                 << 20;
    return o;
}

void WriteTermOptions(IniFile& ini, const TermOptions& o) {
    ini.WriteString("Comms", "PortName", o.PortName);
    ini.WriteString("Comms", "PortDevice", o.PortDevice);
    ini.WriteInteger("Window", "FontSize", o.FontSize);
    ini.WriteInteger("Window", "MessagesHeight", o.MessagesHeight);
    ini.WriteInteger("Term", "ScrollbackLines", o.ScrollbackLines);
    ini.WriteBool("Term", "Timestamps", o.Timestamps);
    ini.WriteBool("Term", "LogSession", o.LogSession);
    ini.WriteString("Term", "LogFile", o.LogFile);
    // Whole megabytes, rounded down: 1.5 MB is stored as 1, and so is anything smaller.
    ini.WriteInteger("Term", "LogLimitMB", static_cast<int>(std::max<std::uint64_t>(1, o.LogLimit >> 20)));
}
