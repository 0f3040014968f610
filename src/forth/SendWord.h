#pragma once
#include "forth/ForthValues.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// The lines "Send word at cursor" gives the engine: from the caret's line down to the first line
// that holds the terminator of its definer word (definerKind 1 to 8). A terminator of 13 is the
// line's own end, so that line goes alone; so does a line without a definer word (definerKind 0).
// When the text ends before the terminator, the lines gathered up to there are taken.
std::vector<std::string> DefinitionFromLine(const std::vector<std::string>& lines, std::size_t caretLine,
                                            int definerKind,
                                            const std::array<std::uint8_t, DefinerCount>& terminators);
