/*
 * Gathers inserted text into whole lines for the stream, always appending, wherever the caret was
 * set.
 */
#include "transfer/ConsolePane.h"

void ConsolePane::Emit(const std::string& line) {
    if (line.empty()) return;
    if (beforeWrite) beforeWrite();
    out_ << line << '\n';
    out_.flush();
    if (afterWrite) afterWrite();
}

void ConsolePane::InsertAtCaret(const std::string& text) {
    for (char c : text) {
        if (c == '\n' && pendingCr_) { // CR LF is one break
            pendingCr_ = false;
            continue;
        }
        // Kept between calls, so a CR ending one piece and an LF opening the next make one break.
        pendingCr_ = c == '\r';
        if (c == '\r' || c == '\n') {
            Emit(pending_);
            pending_.clear();
            // Either break counts as two characters: "ab\rc" gives length 5.
            length_ += 2;
        } else {
            pending_ += c;
            ++length_;
        }
    }
    caret_ = length_;
}

void ConsolePane::Flush() {
    if (pending_.empty()) return;
    Emit(pending_);
    pending_.clear();
}
