#include "LineInput.h"

bool LineInput::Feed(char byte, std::string& echo) {
    const bool afterCr = afterCr_;
    afterCr_ = byte == '\r';
    switch (byte) {
    case '\r':
        echo += byte;
        return true;
    case '\n':
        echo += byte;
        return !afterCr;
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
