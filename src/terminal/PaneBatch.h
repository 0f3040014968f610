#pragma once
#include "terminal/Scrollback.h"

#include <cstddef>
#include <functional>
#include <string>

// Received text is shown piece by piece, but a fast board sends hundreds of pieces a second and
// laying each one out in the pane costs far more than the text itself. PaneBatch applies the
// pane's rules (backspaces, line ends) to what is still waiting and hands the window one change
// to make per repaint. Positions are pane characters with a line break counted as one ('\n').
class PaneBatch {
public:
    // What the pane looks like now: its length.
    struct View {
        std::function<std::size_t()> length;
    };

    void Show(const std::string& text, const View& pane);

    struct Change {
        bool replaceAll = false; // the pane's text goes before `text` is appended
        std::size_t erase = 0;   // else: remove this many characters at the end, then append `text`
        std::string text;
    };
    bool Pending() const { return pending_; }
    // All that waits, or (most > 0) about that many characters of it, up to a line end where
    // one is near; the rest waits for the next call.
    Change Take(std::size_t most = 0);

    // A board that floods the line sends more than a pane can lay out. Waiting text of more
    // than this many lines, or of more characters than the pane keeps for them, replaces the
    // pane whole, keeping only its newest text: the pane would drop the rest at once anyway.
    // 0: no limit.
    void KeepLines(std::size_t lines) { keepLines_ = lines; }

private:
    bool pending_ = false;
    bool afterCr_ = false;
    Change change_;
    std::size_t breaks_ = 0; // line breaks in change_.text
    std::size_t keepLines_ = 0;
};
