#pragma once
#include "terminal/SessionLog.h"

#include <cctype>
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

// A row of the pane without the time prefix a stamper put before it ("12:03:07.250 "), as the
// board sent it.
inline std::string WithoutTimePrefix(const std::string& row) {
    static constexpr char Shape[] = "00:00:00.000 ";
    constexpr std::size_t Length = sizeof Shape - 1;
    if (row.size() < Length) return row;
    for (std::size_t i = 0; i < Length; ++i) {
        const bool digit = std::isdigit(static_cast<unsigned char>(row[i])) != 0;
        if (Shape[i] == '0' ? !digit : row[i] != Shape[i]) return row;
    }
    return row.substr(Length);
}
