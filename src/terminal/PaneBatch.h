#pragma once
#include <cstddef>
#include <functional>
#include <string>

// Received text is shown piece by piece, but a fast board sends hundreds of pieces a second and
// laying each one out in the pane costs far more than the text itself. PaneBatch applies the
// pane's rules (backspaces, line ends) to what is still waiting
// and hands the window one change to make per repaint. Positions are pane characters with a
// line break counted as one ('\n').
class PaneBatch {
public:
    // What the pane looks like now: its length.
    struct View {
        std::function<std::size_t()> length;
    };

    void Show(const std::string& text, const View& pane);

    struct Change {
        std::size_t erase = 0; // remove this many characters at the end, then append `text`
        std::string text;
    };
    bool Pending() const { return pending_; }
    Change Take();

private:
    bool pending_ = false;
    bool afterCr_ = false;
    Change change_;
};
