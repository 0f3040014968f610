/*
 * Changes lines together with a running character total or a hash set of keys, so that size and
 * membership are known without walking the lines.
 */
#include "library/LibraryLists.h"

#include <utility>

std::size_t TextSize(const std::vector<std::string>& lines) {
    std::size_t n = 0;
    for (const std::string& l : lines)
        n += TextSize(l);
    return n;
}

LibraryText& LibraryText::operator=(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    characters_ = TextSize(lines_);
    return *this;
}

void LibraryText::push_back(std::string line) {
    // Measured before the move, which leaves line unspecified; the total grows only after the
    // vector has taken the line.
    const std::size_t n = TextSize(line);
    lines_.push_back(std::move(line));
    characters_ += n;
}

void LibraryText::TruncateTo(std::size_t count) {
    while (lines_.size() > count) {
        characters_ -= TextSize(lines_.back());
        lines_.pop_back();
    }
}

void LibraryText::clear() {
    lines_.clear();
    characters_ = 0;
}

LibraryKeys& LibraryKeys::operator=(std::vector<std::string> keys) {
    lines_ = std::move(keys);
    known_ = std::unordered_set<std::string>(lines_.begin(), lines_.end());
    return *this;
}

void LibraryKeys::push_back(std::string key) {
    // Copied here because the set takes the original; if that insert throws, the line is taken
    // back so both containers still agree.
    lines_.push_back(key);
    try {
        known_.insert(std::move(key));
    } catch (...) {
        lines_.pop_back();
        throw;
    }
}

void LibraryKeys::clear() {
    lines_.clear();
    known_.clear();
}
