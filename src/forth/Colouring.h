#pragma once
#include "forth/WordTypes.h"
#include "platform/Colour.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// Type number the colouring gives an open string; a comment entry numbered 99 cannot be told
// from one.
constexpr std::int32_t StringCommentType = 99;

// The colouring state, one for the whole program: an open comment or string goes on colouring
// the words after it until its end, across calls.
struct ColouringState {
    bool InComment = false;
    std::int32_t CommentType = 0;
    StyleSet CurrentStyle = Styles::None;
    ColourValue CurrentColour = Colours::WindowText;
};

// The look given to the characters [start, end) of a text, in the pane's positions: every
// line break counts as the two characters CR LF, and position p is the place after character p.
struct ColourRun {
    int start = 0;
    int end = 0;
    StyleSet style = Styles::None;
    ColourValue colour = Colours::WindowText;
    bool operator==(const ColourRun&) const = default;
};

// Whether a word is one of the library's; the library manager's word list answers it.
using LibraryWordTest = std::function<bool(const std::string& word)>;

// The colouring's inputs that stay the same over a pass.
struct ColouringRules {
    const WordTypeTable& table;
    LibraryWordTest isLibraryWord; // may be empty: no library words
};

// Colours the word that ends at position p of text and advances the state. The word is the
// character before p together with the run of printable characters (codes 33 and up) before it.
// The run is empty when p is 0.
ColourRun ColourWord(const std::string& text, int p, ColouringState& state, const ColouringRules& rules);

// One pass over the whole text: a word is coloured at every space and every line end, and a
// line end closes whatever comment or string is open. The state is not reset first. Runs come
// in increasing order of position and never overlap.
std::vector<ColourRun> ColourAll(const std::string& text, ColouringState& state, const ColouringRules& rules);
