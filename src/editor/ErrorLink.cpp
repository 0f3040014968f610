/*
 * Tries each colon from the left as the end of the path and accepts the first one followed by a
 * line number, a colon and a space or the text's end.
 */
#include "editor/ErrorLink.h"

#include <cctype>

std::optional<SourceLocation> ParseSourceLocation(const std::string& text) {
    for (std::size_t colon = text.find(':'); colon != std::string::npos; colon = text.find(':', colon + 1)) {
        if (colon == 0) continue;
        std::size_t digits = colon + 1;
        while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits])))
            ++digits;
        const std::size_t count = digits - colon - 1;
        // Nine digits at most keep std::stoi within int: 999999999 still fits.
        if (count == 0 || count > 9) continue;
        if (digits < text.size() && text[digits] == ':' &&
            (digits + 1 == text.size() || text[digits + 1] == ' ')) {
            const int line = std::stoi(text.substr(colon + 1, count));
            if (line < 1) continue;
            return SourceLocation{text.substr(0, colon), line};
        }
    }
    return std::nullopt;
}
