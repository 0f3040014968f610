/*
 * Turns one source line into its words and works out which definer word, if any, it holds. The
 * line is split into a fixed-size list, comments are cut out with the help of the word-type table,
 * and the definer search runs on what remains. No state is kept between calls, so a comment open
 * at a line's end does not reach the next line.
 */
#include "forth/LineWords.h"

namespace {

bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// An empty end marker occurs nowhere, as in the table's own lookups.
bool Contains(const std::string& word, const std::string& marker) {
    return !marker.empty() && word.find(marker) != std::string::npos;
}

} // namespace

LineWordList SplitWords(const std::string& line) {
    LineWordList result;
    int count = 0;
    std::size_t pos = 0;
    const std::size_t length = line.size();
    while (pos + 1 < length) {
        while (pos < length && IsSeparator(line[pos]))
            ++pos;
        std::size_t start = pos;
        while (pos < length && !IsSeparator(line[pos]))
            ++pos;
        // Blanks at the line's end lead here with pos at length, so the loop ends without adding
        // an empty word.
        if (pos == start) continue;
        if (count == LineWordCapacity) break;
        result.words[static_cast<std::size_t>(count++)].assign(line, start, pos - start);
    }
    result.last = count - 1;
    return result;
}

LineWordList StripComments(const LineWordList& words, const WordTypeTable& table) {
    LineWordList result;
    int count = 0;
    const int last = words.last < LineWordCapacity ? words.last : LineWordCapacity - 1;
    const std::string none;
    auto wordAt = [&](int i) -> const std::string& {
        return i >= 0 && i <= last ? words.words[static_cast<std::size_t>(i)] : none;
    };
    std::string commentEnd;
    int i = 0;
    do {
        if (auto entry = table.FindCommentMarker(wordAt(i))) {
            commentEnd = entry->endMarker;
            // The search starts at the opening word itself. For "( a b ) dup" i moves from 0 to 3,
            // so ")" and "dup" are kept; without an end, i passes last and an empty word is
            // stored.
            if (commentEnd != EndOfLineMarker)
                while (i <= last && !Contains(wordAt(i), commentEnd))
                    ++i;
        }
        // Each pass takes one word and moves on, so count never passes last + 1 <= 51.
        result.words[static_cast<std::size_t>(count++)] = wordAt(i);
        ++i;
    } while (commentEnd != EndOfLineMarker && i <= last);
    result.last = count > 0 ? count - 1 : 0;
    return result;
}

LineWordList LineWords(const std::string& line, const WordTypeTable& table) {
    return StripComments(SplitWords(line), table);
}

int DefinerKind(const std::string& line, const WordTypeTable& table,
                const std::array<std::string, DefinerCount>& definerWords) {
    LineWordList lw = LineWords(line, table);
    for (int j = 0; j <= lw.last; ++j) {
        const std::string& word = lw.words[static_cast<std::size_t>(j)];
        // Word order decides first, k only between equal definers.
        for (int k = DefinerCount; k >= 1; --k) {
            const std::string& definer = definerWords[static_cast<std::size_t>(k - 1)];
            if (!definer.empty() && definer == word) return k;
        }
    }
    return 0;
}
