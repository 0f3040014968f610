#pragma once
#include <cstddef>
#include <string>

// The board's prompt: gathers the host's bytes into lines and says what to echo.
//
// Every byte is echoed as it is taken, the line end included and unchanged (a CR comes back as
// a CR); the board sends CR LF itself once the line's output is done. CR, LF and CR LF each end
// a line once: the LF of a CR LF is echoed but ends nothing. Backspace and DEL rub out the last
// character (echoed as BS SP BS), as a typist at the terminal expects. Characters beyond the
// line's capacity are dropped unechoed, like a full input buffer.
class LineInput {
public:
    explicit LineInput(std::size_t capacity) : capacity_(capacity) {}

    // Takes one byte and appends its echo to `echo`. True when it ended a line; TakeLine() then
    // gives that line without its end.
    bool Feed(char byte, std::string& echo);
    std::string TakeLine();

private:
    std::size_t capacity_;
    std::string line_;
    bool afterCr_ = false;
};
