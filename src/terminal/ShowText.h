#pragma once
#include <cstddef>
#include <string>

// What showing a piece of received text does to the terminal pane: erase this many characters
// at the end of the pane (backspaces at the front of the piece), then append the rest with
// every line end completed to CR LF.
struct ShowTextPlan {
    std::size_t erase = 0;
    std::string insert;
};

ShowTextPlan PlanShowText(const std::string& text);

// Panes longer than this are cut down to their last CutKeep characters before new text shows.
constexpr std::size_t PaneLimit = 32000;
constexpr std::size_t CutKeep = 4096;
