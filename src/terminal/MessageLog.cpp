/*
 * Appends text at the end of a pane and formats just that stretch by selecting from the old length
 * to the new one.
 */
#include "terminal/MessageLog.h"

void MessageLog(const std::string& text, StyleSet style, ColourValue colour, RichPane& pane) {
    int start = pane.Length();
    pane.SetCaret(start);
    pane.InsertAtCaret(text);
    int end = pane.Length();
    pane.Select(start, end);
    pane.SetSelectionFormat(style, colour);
    pane.SetCaret(end);
}

void MessageLogFocus(const std::string& text, StyleSet style, ColourValue colour, RichPane& pane) {
    int length = pane.Length();
    pane.SetCaret(length);
    // One character back, so the last one already there is restyled too; an empty pane starts at
    // 0.
    int start = length > 0 ? length - 1 : 0;
    pane.InsertAtCaret(text);
    int end = pane.Length();
    pane.Select(start, end);
    pane.SetSelectionFormat(style, colour);
    pane.SetCaret(end);
    pane.Focus();
}
