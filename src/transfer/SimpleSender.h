#pragma once
#include "transfer/SendProgress.h"
#include "transfer/SessionTask.h"

#include <cstdint>
#include <functional>

struct SendContext;
class SessionCore;

// What the simple-mode sender tells its caller while it runs.
struct SimpleSendHooks {
    std::function<void(std::int32_t lines)> started; // show the bar: position 0, maximum lines
    std::function<void(std::int32_t line0)> lineSent;
};

// How long one simple-mode line may wait for the end-of-line character.
constexpr std::int32_t SimpleLineWaitMs = 6000;

// Sends CurrentFileName line by line, waiting after each line only for the end-of-line
// character, with no library and no handshake beyond it. Throws (for the command's message box)
// when there is no file or it cannot be read, and when a setting does not convert. The result
// names the line the board was given last (file and 0-based line).
Task<SendResult> SendFileSimple(SendContext& ctx, SessionCore& io, SimpleSendHooks hooks = {});
