#pragma once
#include "platform/Colour.h"
#include <string>

// A rich-text pane as the message writers and the colouring see it. Positions count every line
// break as the two characters CR LF, whatever the widget underneath does; Text() returns the text
// in that form. Inserted text may break lines with "\r", "\n" or "\r\n".
class RichPane {
public:
    virtual ~RichPane() = default;
    virtual int Length() const = 0;
    virtual std::string Text() const = 0;
    virtual void SetCaret(int pos) = 0;
    virtual int Caret() const = 0;
    virtual void InsertAtCaret(const std::string& text) = 0; // caret ends after the text
    virtual void Select(int start, int end) = 0;
    virtual void SetSelectionFormat(StyleSet style, ColourValue colour) = 0;
    virtual void Focus() = 0;
};
