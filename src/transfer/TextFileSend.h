#pragma once
#include "transfer/SendEngine.h"
#include "transfer/SendProgress.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SendContext;
class SessionCore;

// How the sending of a text file shows itself, beyond the message pane.
struct TextFileDisplay {
    std::function<void()> clearMessages;
    std::function<void()> changed; // the progress moved or the run ended: show it
};

// Sends CurrentFileName as Send Text File does: the automation command, the file into the send
// state, the message pane cleared and "Processing File: " logged, then the simple sender or the
// engine. `progress` follows the file's own lines (the host forwards the engine's hooks to it)
// and has ended, whatever the end, when this returns. Nothing when the port is closed (told in
// a message box).
Task<std::optional<SendResult>> SendTextFile(SendContext& ctx, SessionCore& io, bool simple,
                                             SendProgress& progress, TextFileDisplay display);

// "path:line: reason" for a run that ended early, or nothing (the whole file went, a Cancel,
// or no line was given to the board at all).
std::optional<std::string> WhereItFailed(const SendResult& result);

// The host's side of the engine's progress hooks.
void ProgressLineSent(SendProgress& progress, const SendState& send, std::int32_t line);

// Sends lines of the editor's as "Send word at cursor" does: the automation command, then the
// lines through the engine with an empty stack. status tells "Sending word" once they go.
Task<std::optional<SendResult>> SendWordLines(SendContext& ctx, SessionCore& io,
                                              std::vector<std::string> lines, LineOrigin origin,
                                              std::function<void(const std::string&)> status);
