#pragma once
#include <cstdint>

// What steers a running send from outside it: Cancel, the reply timer's count, and the window
// closing.
struct SendControl {
    bool CancelRequested = false;
    std::int32_t ReplyTicks = 0;
    // The terminal window is closing: every wait of a send ends at once, so the send unwinds
    // before the window goes.
    bool Closing = false;
};
