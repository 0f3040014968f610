/*
 * Gathers the lines of one definition, from the caret's line down to its terminator; a caret past
 * the last line gives none.
 */
#include "forth/SendWord.h"

std::vector<std::string> DefinitionFromLine(const std::vector<std::string>& lines, std::size_t caretLine,
                                            int definerKind,
                                            const std::array<std::uint8_t, DefinerCount>& terminators) {
    std::vector<std::string> out;
    if (caretLine >= lines.size()) return out;
    if (definerKind < 1 || definerKind > DefinerCount) return {lines[caretLine]};
    const char terminator = static_cast<char>(terminators[static_cast<std::size_t>(definerKind - 1)]);
    if (terminator == '\r') return {lines[caretLine]};
    for (std::size_t i = caretLine; i < lines.size(); ++i) {
        out.push_back(lines[i]);
        // A plain character search, so a terminator inside a comment or string ends the definition
        // too.
        if (lines[i].find(terminator) != std::string::npos) break;
    }
    return out;
}
