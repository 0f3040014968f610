#pragma once
#include "terminal/SessionLog.h"

#include <cstdint>
#include <string>

// Puts the session log's time prefix in front of every line of text that arrives in pieces, as
// the terminal pane shows it with "Timestamps" ticked. A line gets its prefix with its first
// character, so the time is when it began.
class LineStamper {
public:
    std::string Stamp(const std::string& text, std::int64_t msOfDay) {
        std::string out;
        out.reserve(text.size() + 16);
        for (char ch : text) {
            const bool lineEnd = ch == '\r' || ch == '\n';
            if (ch == '\n' && afterCr_) {
                afterCr_ = false;
                out += ch;
                continue;
            }
            afterCr_ = false;
            // A backspace at the start of a line reaches back into the line before.
            if (atLineStart_ && !lineEnd && ch != '\b') {
                out += SessionLog::TimeOfDay(msOfDay);
                out += ' ';
                atLineStart_ = false;
            }
            out += ch;
            if (lineEnd) {
                atLineStart_ = true;
                afterCr_ = ch == '\r';
            }
        }
        return out;
    }
    // The pane was emptied: the next text starts a line.
    void Restart() {
        atLineStart_ = true;
        afterCr_ = false;
    }

private:
    bool atLineStart_ = true;
    bool afterCr_ = false;
};
