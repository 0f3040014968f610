#pragma once
#include "platform/Colour.h"
#include <string>
#include <vector>

// A piece of text with the look it is shown in.
struct StyledRun {
    std::string text;
    StyleSet style = Styles::None;
    ColourValue colour = Colours::WindowText;
};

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

    // Appends the text and gives exactly it the style and colour, with `withCharBefore` the one
    // character before it as well; the caret ends after the text, nothing selected.
    virtual void AppendMessage(const std::string& text, StyleSet style, ColourValue colour,
                               bool withCharBefore);

    // Empties the pane.
    virtual void Clear();
    // Appends the runs at the end, each in its own look, as MessageLog would one by one; the caret
    // ends after them. A widget can do it in one edit, which matters for thousands of runs.
    virtual void AppendRuns(const std::vector<StyledRun>& runs);
};
