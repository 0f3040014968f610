/*
 * Thin wrappers over RichPane::AppendMessage that differ in its last argument and in taking the
 * focus afterwards.
 */
#include "platform/MessageLog.h"

void MessageLog(const std::string& text, StyleSet style, ColourValue colour, RichPane& pane) {
    pane.AppendMessage(text, style, colour, false);
}

void MessageLogFocus(const std::string& text, StyleSet style, ColourValue colour, RichPane& pane) {
    pane.AppendMessage(text, style, colour, true);
    pane.Focus();
}
