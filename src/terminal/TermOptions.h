#pragma once
#include "terminal/Scrollback.h"
#include "terminal/SessionLog.h"

#include <cstdint>
#include <string>

class IniFile;

// The terminal window's own entries in "KelpoTED.ini", beside the fixed table of entries:
// [Comms] PortName, PortDevice; [Window] FontSize, MessagesHeight; [Term] ScrollbackLines,
// Timestamps, LogSession, LogFile, LogLimitMB.
struct TermOptions {
    // The port by what it is, not where it stands in the list: PortName wins, then PortDevice,
    // then the list position of the fixed entry Port.
    std::string PortName;
    std::string PortDevice;
    bool FontStored = false; // the fixed entry Font is in the file: the user's font wins
    int FontSize = 10;
    int MessagesHeight = 0; // pixels; 0: the window's own split
    int ScrollbackLines = ScrollbackDefault;
    bool Timestamps = false;
    bool LogSession = false;
    std::string LogFile; // empty: a new file of the default name in logs/ each run
    std::uint64_t LogLimit = SessionLog::DefaultLimit; // bytes; stored in MB

    bool operator==(const TermOptions&) const = default;
};

// Values out of range are brought into it; a missing entry gives the default above.
TermOptions ReadTermOptions(const IniFile& ini);
void WriteTermOptions(IniFile& ini, const TermOptions& options);
