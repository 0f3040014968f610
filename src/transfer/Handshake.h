#pragma once
#include <cstdint>
#include <string>

struct SendContext;

// The target's answer to one line, as the senders classify it.
enum TargetReply : std::int32_t {
    ReplyNone = 0,         // the wait ended early on the end-of-line character alone
    ReplyAcknowledged = 1, // code 6
    ReplyError = 2,        // code 5: the line held a word the target does not know
    ReplyTimeOut = 3,      // the reply time-out passed
};

// The reply timer ticks every 10 ms.
constexpr std::int32_t ReplyTimeoutTicks(std::int32_t ms) {
    return (ms + 9) / 10;
}

// Sends the automation command for the current file's type and lets its wait pass. False (and a
// message box) when the port is closed.
bool RunAutomation(SendContext& ctx);

// Empties the receive buffer, waits for the reply to the line just written and classifies it.
TargetReply WaitForReply(SendContext& ctx);

// The end-of-line delay: a blocking pause that processes no events, when it is switched on.
void EndOfLineDelay(SendContext& ctx);

// The automation file type of a file name: the last three characters of its extension (with the
// dot), upper-cased; empty when the name has no extension.
std::string AutomationFileType(const std::string& fileName);
