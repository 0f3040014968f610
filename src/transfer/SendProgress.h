#pragma once
#include "transfer/SendEngine.h"

#include <cstdint>
#include <string>

// The status bar's word for an outcome: "Sent", "Cancelled", "Time-out" or "Failed".
std::string OutcomeStatus(SendOutcome outcome);

// True for the outcomes that name the line that made a run fail: all but Sent and Cancelled.
bool EndsEarly(SendOutcome outcome);

// "path:line: reason", line 1-based: where a run that ended early stopped.
std::string FailureLine(const std::string& path, std::int32_t line0, const std::string& reason);

// The last path component, for short status texts.
std::string BaseName(const std::string& path);

// What a send has done so far, told the way the window's progress bar and status bar and the
// command-line sender's progress line show it. Only the sent file's own lines move the count:
// fetched definitions and included files do not, and a line sent again after a fetch does not
// count twice.
class SendProgress {
public:
    void Start(const std::string& path, std::int32_t lines);
    void FileLineSent(std::int32_t line0);
    void Fetching(const std::string& word, std::int32_t depth);
    void Finish(SendOutcome outcome);

    bool Running() const { return running_; }
    std::int32_t Sent() const { return sent_; }
    std::int32_t Total() const { return total_; }
    const std::string& Path() const { return path_; }
    std::string StatusText() const;

private:
    std::string path_;
    std::int32_t total_ = 0;
    std::int32_t sent_ = 0;
    bool running_ = false;
    std::string fetching_;
    std::int32_t depth_ = 0;
    SendOutcome outcome_ = SendOutcome::Sent;
};
