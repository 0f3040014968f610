/*
 * Keeps the progress of one send and turns it into the short texts shown to the user. Start resets
 * the counters, FileLineSent and Fetching update them while the send runs, and Finish stores the
 * outcome. StatusText reads that state in order: the outcome once stopped, then a fetch under way,
 * then the line count.
 */
#include "transfer/SendProgress.h"

#include <algorithm>

std::string OutcomeStatus(SendOutcome outcome) {
    switch (outcome) {
    case SendOutcome::Sent:
        return "Sent";
    case SendOutcome::Cancelled:
        return "Cancelled";
    case SendOutcome::TimeOut:
        return "Time-out";
    case SendOutcome::WordNotInLibrary:
    case SendOutcome::StackFull:
    case SendOutcome::PortLost:
    case SendOutcome::RefusedAgain:
    case SendOutcome::DirectiveFailed:
    case SendOutcome::FileUnreadable:
    case SendOutcome::Failed:
        break;
    }
    return "Failed";
}

bool EndsEarly(SendOutcome outcome) {
    return outcome != SendOutcome::Sent && outcome != SendOutcome::Cancelled;
}

std::string FailureLine(const std::string& path, std::int32_t line0, const std::string& reason) {
    return path + ":" + std::to_string(line0 + 1) + ": " + reason;
}

std::string BaseName(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\");
    // Both separators count: "a/b\c.txt" gives "c.txt". A path that ends in a separator gives an
    // empty name.
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

void SendProgress::Start(const std::string& path, std::int32_t lines) {
    path_ = path;
    total_ = std::max<std::int32_t>(0, lines);
    sent_ = 0;
    running_ = true;
    fetching_.clear();
    depth_ = 0;
}

void SendProgress::FileLineSent(std::int32_t line0) {
    // The count never goes back: with sent_ at 12, sending line0 7 again gives max(12, 8) = 12.
    // The clamp keeps it within total_.
    sent_ = std::clamp(std::max(sent_, line0 + 1), 0, total_);
    // StatusText tests fetching_ before the count, so a word left here would hide the progress.
    fetching_.clear();
}

void SendProgress::Fetching(const std::string& word, std::int32_t depth) {
    fetching_ = word;
    depth_ = depth;
}

void SendProgress::Finish(SendOutcome outcome) {
    running_ = false;
    outcome_ = outcome;
}

std::string SendProgress::StatusText() const {
    if (!running_) return OutcomeStatus(outcome_);
    if (!fetching_.empty()) return "Fetching " + fetching_ + " (depth " + std::to_string(depth_) + ")";
    return "Sending " + BaseName(path_) + " " + std::to_string(sent_) + "/" + std::to_string(total_);
}
