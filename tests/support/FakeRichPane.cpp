/*
 * Keeps the text and the per-character attributes the same length through every edit, so an index
 * into one names the same character in the other. Formatting touches the attributes alone.
 */
#include "support/FakeRichPane.h"

#include <algorithm>

void FakeRichPane::InsertAtCaret(const std::string& text) {
    // Line breaks become CR LF, as the program counts them.
    std::string t;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '\r') {
            t += "\r\n";
            // Takes the LF of a CR LF pair with its CR, or the pair would count as two breaks:
            // "a\r\nb" stays 4 characters.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            t += "\r\n";
        } else {
            t += c;
        }
    }
    int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    // Inserted text takes the look of the character before it, or the defaults at position 0.
    Attr inherit = a > 0 ? attrs_[static_cast<std::size_t>(a - 1)] : Attr{};
    text_.replace(static_cast<std::size_t>(a), static_cast<std::size_t>(b - a), t);
    attrs_.erase(attrs_.begin() + a, attrs_.begin() + b);
    attrs_.insert(attrs_.begin() + a, t.size(), inherit);
    selStart_ = selEnd_ = a + static_cast<int>(t.size());
}

void FakeRichPane::SetSelectionFormat(StyleSet style, ColourValue colour) {
    int a = std::min(selStart_, selEnd_), b = std::max(selStart_, selEnd_);
    for (int i = a; i < b; ++i)
        attrs_[static_cast<std::size_t>(i)] = {style, colour};
}
