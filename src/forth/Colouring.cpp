#include "forth/Colouring.h"

namespace {

unsigned char CodeAt(const std::string& text, int position) {
    // Character p is the one just before position p.
    return static_cast<unsigned char>(text[static_cast<std::size_t>(position - 1)]);
}

} // namespace

ColourRun ColourWord(const std::string& text, int p, ColouringState& state, const ColouringRules& rules) {
    const int length = static_cast<int>(text.size());
    if (p < 0) p = 0;
    if (p > length) p = length;

    int s = p > 0 ? p - 1 : 0;
    while (s > 0 && CodeAt(text, s) >= 33)
        --s;
    const std::string word = text.substr(static_cast<std::size_t>(s), static_cast<std::size_t>(p - s));

    if (!state.InComment) {
        state.CurrentStyle = Styles::None;
        state.CurrentColour = Colours::WindowText;
        if (rules.isLibraryWord && rules.isLibraryWord(word)) state.CurrentStyle = Styles::Bold;
        if (auto keyword = rules.table.FindKeyword(word)) {
            state.CurrentStyle = keyword->style;
            state.CurrentColour = keyword->colour;
        }
    }

    // At a line end the comment and string tests see the end-of-line marker instead of the
    // line's last word.
    // A tab is no line end: it parts words as a space does.
    const bool atLineEnd = p > 0 && CodeAt(text, p) < 14 && CodeAt(text, p) != '\t';
    static const std::string endOfLine = EndOfLineMarker;
    const std::string& tested = atLineEnd ? endOfLine : word;

    // A quote inside a comment is prose ("AS IS" in a licence header), never a string's start.
    const bool insideComment = state.InComment && state.CommentType != StringCommentType;
    bool opensComment = false;
    auto begin = rules.table.FindCommentBegin(tested);
    if (begin && !state.InComment) {
        opensComment = true;
        state.CurrentStyle = begin->style;
        state.CurrentColour = begin->colour;
        state.CommentType = begin->typeNumber;
        state.InComment = true;
    } else if (auto end = rules.table.FindCommentEnd(tested); end && end->typeNumber == state.CommentType) {
        state.InComment = false;
    }

    if (!insideComment && !opensComment && tested.find('"') != std::string::npos) {
        if (state.InComment && state.CommentType == StringCommentType) {
            state.InComment = false;
        } else {
            state.InComment = true;
            state.CommentType = StringCommentType;
            state.CurrentStyle = Styles::None;
            state.CurrentColour = Colours::Teal;
        }
    }

    return ColourRun{s, p, state.CurrentStyle, state.CurrentColour};
}

std::vector<ColourRun> ColourAll(const std::string& text, ColouringState& state,
                                 const ColouringRules& rules) {
    std::vector<ColourRun> runs;
    const int length = static_cast<int>(text.size());
    for (int i = 1; i <= length; ++i) {
        const char c = text[static_cast<std::size_t>(i - 1)];
        // A tab ends a word as a space does: sources line their words up with tabs.
        if (c == ' ' || c == '\t') {
            runs.push_back(ColourWord(text, i, state, rules));
        } else if (c == '\r') {
            runs.push_back(ColourWord(text, i, state, rules));
            state.InComment = false;
            ++i; // the LF of the line break
        }
    }
    return runs;
}
