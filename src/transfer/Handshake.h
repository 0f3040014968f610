#pragma once
#include "transfer/SessionTask.h"

#include <cstdint>
#include <string>

struct SendContext;
class SessionCore;

// The target's answer to one line, as the senders classify it.
enum TargetReply : std::int32_t {
    ReplyNone = 0,         // the wait ended early on the end-of-line character alone
    ReplyAcknowledged = 1, // code 6
    ReplyError = 2,        // code 5: the line held a word the target does not know
    ReplyTimeOut = 3,      // the reply time-out passed
};

// A line's wait for its answer ends at the first 10 ms step at or past the time-out.
constexpr std::int32_t ReplyWaitMs(std::int32_t timeoutMs) {
    return (timeoutMs + 9) / 10 * 10;
}

// Sends the automation command for the current file's type and lets its wait pass (a Cancel
// ends the wait). False (and a message box) when the port is closed.
Task<bool> RunAutomation(SendContext& ctx, SessionCore& io);

// Drops what came before the line just written, waits for the reply to it (the reply time-out
// of the transfer settings at most) and classifies it. Time-out wins over error, error over acknowledged.
Task<TargetReply> WaitForReply(SendContext& ctx, SessionCore& io);

// The end-of-line delay, when it is switched on: a pause on the clock that Cancel ends.
Task<void> EndOfLineDelay(SendContext& ctx, SessionCore& io);

// Writes text to the port as the start of a new answer: what the board said before it is no
// answer to it.
void WriteForAnswer(SendContext& ctx, SessionCore& io, const std::string& text);

// The automation file type of a file name: the last three characters of its extension (with the
// dot), upper-cased; empty when the name has no extension.
std::string AutomationFileType(const std::string& fileName);

// The word the target rejected: the text between the last space before the first ENQ and the
// ENQ, without control characters or blanks at its ends.
std::string UnknownWordInReply(const std::string& reply);
