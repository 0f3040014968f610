#pragma once
#include "forth/SourceFile.h"

#include <map>
#include <set>
#include <string>
#include <utility>

// Tells a fetch that can help from one that cannot. A line refused for a word whose definition
// has been sent since, and refused again for it without having been taken in between, would be
// refused for ever (a definition the board rejects, a word the line uses wrongly). A line that
// was taken and is refused later (a marker forgot the word) may fetch it again.
class FetchGuard {
public:
    // The board refused the line for the word: true when a fetch may help, false when the line
    // has been refused for this word already since it was last taken.
    bool MayFetch(const LineOrigin& line, const std::string& word);
    // The board took the line.
    void Taken(const LineOrigin& line);

private:
    std::map<std::pair<std::string, std::int32_t>, std::set<std::string>> refused_;
};
