#include "LineInput.h"

bool LineInput::Feed(char byte, std::string& echo) {
    const bool afterCr = afterCr_;
    afterCr_ = byte == '\r';
    switch (byte) {
    case '\r':
        return true;
    case '\n':
        return !afterCr;
    case '\x05':
    case '\x06':
        // Kept in the line but never echoed: the host would take the echo for an answer.
        if (line_.size() < capacity_) line_ += byte;
        return false;
    case '\b':
    case '\x7f':
        if (!line_.empty()) {
            line_.pop_back();
            echo += "\b \b";
        }
        return false;
    default:
        if (line_.size() >= capacity_) return false;
        line_ += byte;
        echo += byte;
        return false;
    }
}

std::string LineInput::TakeLine() {
    std::string line;
    line.swap(line_);
    return line;
}
