#pragma once
#include "platform/RichPane.h"
#include "terminal/SessionLog.h"
#include "terminal/TermOptions.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The session log as the terminal's "Log session to file..." switches it: a new file of the
// default name each run unless the user chose a file of their own, what it opened or could not
// open told in the message pane, and the options (LogSession, LogFile, LogLimit) kept as they
// are to be written. Everything sent, received and done on the line goes in while it is open; a
// log that stops by itself (its size limit, a full disk) is told once.
class SessionLogSwitch {
public:
    using Picker = std::function<std::optional<std::string>(const std::string& suggested)>;

    // timeOfDay: local time in ms since midnight.
    SessionLogSwitch(RichPane& messages, TermOptions& options, std::function<std::int64_t()> timeOfDay);

    // The switch turned on: the chooser, preset with the file chosen before or defaultPath,
    // picks the file. False when no log is open after it (nothing picked, or the file failed).
    bool SwitchOn(const std::string& defaultPath, const Picker& pick);
    void SwitchOff();
    // Opens the file (as at start); false when it could not be.
    bool Open(const std::string& path);
    void Close() { log_.Close(); }
    bool IsOpen() const { return log_.IsOpen(); }
    const SessionLog& Log() const { return log_; }

    void Received(const std::string& text);
    void Sent(const std::string& bytes);
    void Event(const std::string& what);

    // The log stopped by itself, after the message pane was told why.
    std::function<void()> stopped;

private:
    void TellIfStopped();

    RichPane& messages_;
    TermOptions& options_;
    std::function<std::int64_t()> timeOfDay_;
    SessionLog log_;
};
