/*
 * Remembers refused words per source line until that line is taken.
 */
#include "transfer/FetchGuard.h"

bool FetchGuard::MayFetch(const LineOrigin& line, const std::string& word) {
    return refused_[{line.file, line.line}].insert(word).second;
}

void FetchGuard::Taken(const LineOrigin& line) {
    refused_.erase({line.file, line.line});
}
