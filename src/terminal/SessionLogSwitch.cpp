/*
 * Feeds the line's traffic into the session log while it is open and keeps the stored options in
 * step with the user's switching. SwitchOn gets a file name from the chooser and hands it to Open,
 * which opens the log and tells the outcome in the message pane. Received, Sent and Event work
 * alike: they do nothing when the log is closed, otherwise stamp the entry with the clock, write
 * it, and let TellIfStopped see whether that write ended the log.
 */
#include "terminal/SessionLogSwitch.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"

SessionLogSwitch::SessionLogSwitch(RichPane& messages, TermOptions& options,
                                   std::function<std::int64_t()> timeOfDay)
    : messages_(messages), options_(options), timeOfDay_(std::move(timeOfDay)) {}

bool SessionLogSwitch::Open(const std::string& path) {
    std::string problem;
    // Set before the open, since a limit counts only for logs opened after it.
    log_.SetLimit(options_.LogLimit);
    if (log_.Open(path, &problem))
        MessageLog("\rSession log: " + FileNameText(path), Styles::None, Colours::Teal, messages_);
    else
        MessageLog("\r" + problem, Styles::Bold, Colours::Red, messages_);
    options_.LogSession = log_.IsOpen();
    return log_.IsOpen();
}

bool SessionLogSwitch::SwitchOn(const std::string& defaultPath, const Picker& pick) {
    const std::string suggested = options_.LogFile.empty() ? defaultPath : options_.LogFile;
    std::optional<std::string> chosen = pick ? pick(suggested) : std::nullopt;
    // A cancelled or missing chooser leaves the options, and a log already open, as they were.
    if (!chosen) return false;
    // The suggested new name stands for "a new file each run", not for this one file.
    if (options_.LogFile.empty() && *chosen == suggested)
        options_.LogFile.clear();
    else
        options_.LogFile = *chosen;
    return Open(*chosen);
}

void SessionLogSwitch::SwitchOff() {
    if (log_.IsOpen())
        MessageLog("\rSession log closed: " + FileNameText(log_.Path()), Styles::None, Colours::Teal,
                   messages_);
    log_.Close();
    options_.LogSession = false;
}

void SessionLogSwitch::Received(const std::string& text) {
    if (!log_.IsOpen()) return;
    log_.Received(text, timeOfDay_());
    TellIfStopped();
}

void SessionLogSwitch::Sent(const std::string& bytes) {
    if (!log_.IsOpen()) return;
    log_.Sent(bytes, timeOfDay_());
    TellIfStopped();
}

void SessionLogSwitch::Event(const std::string& what) {
    if (!log_.IsOpen()) return;
    log_.Event(what, timeOfDay_());
    TellIfStopped();
}

void SessionLogSwitch::TellIfStopped() {
    if (log_.IsOpen()) return;
    const std::string why = log_.TakeStopReason();
    // A reason is handed out once, so neither the message nor the callback is repeated for it.
    if (why.empty()) return;
    MessageLog("\r" + why, Styles::Bold, Colours::Red, messages_);
    if (stopped) stopped();
}
