#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Watches what the board prints for texts that mean a failure ("INCORRECT RESULT", "Error"),
// also when one arrives split across several reads. The board's echo of a line sent is not
// what it printed: a definition that prints the text holds it too.
class BoardWatch {
public:
    explicit BoardWatch(std::vector<std::string> texts);

    // A text written to the board; the echo that comes back first is passed over.
    void Sent(const std::string& text);

    // The first watched text that this piece completes, if any.
    std::optional<std::string> Feed(const std::string& piece);

private:
    std::vector<std::string> texts_;
    std::size_t longest_ = 0;
    std::string tail_; // the end of what came before, enough to finish a split text
    std::string echo_; // what of the last line sent has not come back yet
};

// The board's text as a console shows it: the handshake characters taken out.
std::string WithoutHandshake(const std::string& text, char ack, char enq);
