/*
 * Builds clearing and appending from the pane's own primitives: insert at the end, select what
 * came in, format it, then set the caret, which ends the selection.
 */
#include "platform/RichPane.h"

void RichPane::Clear() {
    Select(0, Length());
    InsertAtCaret("");
}

void RichPane::AppendRuns(const std::vector<StyledRun>& runs) {
    for (const StyledRun& run : runs) {
        int start = Length();
        SetCaret(start);
        InsertAtCaret(run.text);
        // Measured again rather than added up: a lone "\n" in run.text counts as two characters in
        // the pane.
        int end = Length();
        Select(start, end);
        SetSelectionFormat(run.style, run.colour);
        SetCaret(end);
    }
}

void RichPane::AppendMessage(const std::string& text, StyleSet style, ColourValue colour,
                             bool withCharBefore) {
    int length = Length();
    SetCaret(length);
    int start = withCharBefore && length > 0 ? length - 1 : length;
    InsertAtCaret(text);
    int end = Length();
    Select(start, end);
    SetSelectionFormat(style, colour);
    SetCaret(end);
}
