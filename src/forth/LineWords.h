#pragma once
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"

#include <array>
#include <string>

constexpr int LineWordCapacity = 51; // positions 0 to 50

// The words of one line. Positions after last are empty.
struct LineWordList {
    std::array<std::string, LineWordCapacity> words{};
    int last = -1; // word count minus one
};

// Words are runs of characters above code 32. The scan starts only before the line's last
// character, so a one-character line has no word. Words beyond the 51st are dropped.
LineWordList SplitWords(const std::string& line);

// Removes a comment's opening word and the words up to its closing word, which stays; an
// end-of-line comment keeps its opening word and drops everything after it. last >= 0.
LineWordList StripComments(const LineWordList& words, const WordTypeTable& table);

// SplitWords then StripComments: a line without words gives one empty word at position 0.
LineWordList LineWords(const std::string& line, const WordTypeTable& table);

// 1 to 8 for the first word that equals (exactly) one of the non-empty definer words, the
// highest number winning when several are equal; 0 when none does.
int DefinerKind(const std::string& line, const WordTypeTable& table,
                const std::array<std::string, DefinerCount>& definerWords);
