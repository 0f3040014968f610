#pragma once
#include <cstddef>
#include <string>

// What showing a piece of received text does to the terminal pane: erase this many characters
// at the end of the pane (backspaces at the front of the piece), then append the rest with
// every line end completed to CR LF.
struct ShowTextPlan {
    std::size_t erase = 0;
    std::string insert;
    bool endsInCr = false; // the pane now ends in the line break of a CR still waiting for its LF
};

// afterCr: the pane ends in the line break of a CR whose LF may still come. Serial lines often
// split CR LF across two reads; that LF then belongs to the break already shown.
ShowTextPlan PlanShowText(const std::string& text, bool afterCr = false);

// Text pasted to the board goes out as if typed: every line break as the CR of the Enter key.
std::string AsTyped(const std::string& text);

// A row of the pane as re-sent: without the control characters the board's answers left in it
// (ACK, ENQ, anything below a space).
std::string WithoutControls(const std::string& row);
