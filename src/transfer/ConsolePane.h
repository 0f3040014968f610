#pragma once
#include "platform/RichPane.h"

#include <functional>
#include <ostream>
#include <string>

// The message pane as plain text on a stream, for the command-line sender: every line break of
// the messages ends an output line, empty lines are dropped, and so are styles and colours. A line goes out
// when it is complete, so messages that arrive in pieces read as one line.
class ConsolePane : public RichPane {
public:
    explicit ConsolePane(std::ostream& out) : out_(out) {}
    ~ConsolePane() override { Flush(); }

    int Length() const override { return length_; }
    std::string Text() const override { return {}; } // written out, not kept
    void SetCaret(int pos) override { caret_ = pos; }
    int Caret() const override { return caret_; }
    void InsertAtCaret(const std::string& text) override;
    void Select(int, int) override {}
    void SetSelectionFormat(StyleSet, ColourValue) override {}
    void Focus() override {}
    void Clear() override { Flush(); }

    // Ends a pending partial line.
    void Flush();

    // Called before and after each line written, so a progress line can make room.
    std::function<void()> beforeWrite, afterWrite;

private:
    void Emit(const std::string& line);
    std::ostream& out_;
    std::string pending_;
    bool pendingCr_ = false;
    int length_ = 0;
    int caret_ = 0;
};
