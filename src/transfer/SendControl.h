#pragma once

// What steers a running send from outside it: Cancel (the button, the library indexer when the
// index is full) and the window closing.
struct SendControl {
    bool CancelRequested = false;
    // The terminal window is closing: every wait of the send ends at once.
    bool Closing = false;
};
