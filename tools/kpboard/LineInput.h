#pragma once
#include <cstddef>
#include <string>

// The board's prompt: gathers the host's bytes into lines and says what to echo.
//
// Every byte is echoed as it is taken, but not the line end: the board answers on the line it
// was given and sends CR LF itself after the answer. CR, LF and CR LF each end a line once. Backspace and DEL
// rub out the last character (echoed as BS SP BS), as a typist at the terminal expects. Characters beyond the
// line's capacity are dropped unechoed, like a full input buffer. ACK and ENQ are taken into the
// line but not echoed.
class LineInput {
public:
    explicit LineInput(std::size_t capacity) : capacity_(capacity) {}

    // Takes one byte and appends its echo to `echo`. True when it ended a line; TakeLine() then
    // gives that line without its end.
    bool Feed(char byte, std::string& echo);
    std::string TakeLine();

    // For bytes that go to a running line's key instead: the LF of a CR LF (the CR ended a line
    // or went to key) is dropped, as it is in a line.
    bool EndsCrLf(char byte) const { return byte == '\n' && afterCr_; }
    void TakeRaw(char byte) { afterCr_ = byte == '\r'; }

private:
    std::size_t capacity_;
    std::string line_;
    bool afterCr_ = false;
};
