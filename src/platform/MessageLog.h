#pragma once
#include "platform/RichPane.h"
#include <string>

// Appends text to a rich-text pane and gives exactly the appended run the style and colour.
void MessageLog(const std::string& text, StyleSet style, ColourValue colour, RichPane& pane);

// The same, but the run also covers the one character before the text, and the pane takes the
// keyboard focus afterwards.
void MessageLogFocus(const std::string& text, StyleSet style, ColourValue colour, RichPane& pane);
