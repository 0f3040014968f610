#include "library/LibraryLists.h"

#include <utility>

LibraryText& LibraryText::operator=(std::vector<std::string> lines) {
    lines_ = std::move(lines);
    characters_ = 0;
    for (const std::string& l : lines_)
        characters_ += l.size() + 1;
    return *this;
}

void LibraryText::push_back(std::string line) {
    const std::size_t n = line.size() + 1;
    lines_.push_back(std::move(line));
    characters_ += n;
}

void LibraryText::TruncateTo(std::size_t count) {
    while (lines_.size() > count) {
        characters_ -= lines_.back().size() + 1;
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
