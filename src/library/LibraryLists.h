#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <unordered_set>
#include <vector>

// A list of lines that reads like a const vector; changes go through the derived lists, each of
// which keeps a summary of its lines in step, so a folder of thousands of files does not make
// every load look at every line loaded before. Container names as the standard library's, so
// loops and comparisons read as with a vector.
class KeptLines {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    std::size_t size() const { return lines_.size(); }
    bool empty() const { return lines_.empty(); }
    std::size_t capacity() const { return lines_.capacity(); }
    const std::string& operator[](std::size_t i) const { return lines_[i]; }
    const std::string& back() const { return lines_.back(); }
    const_iterator begin() const { return lines_.begin(); }
    const_iterator end() const { return lines_.end(); }
    const std::vector<std::string>& Lines() const { return lines_; }

    friend bool operator==(const KeptLines& a, const std::vector<std::string>& b) { return a.lines_ == b; }

protected:
    std::vector<std::string> lines_;
};

// The size of lines in the library's text, in characters: a line end counts one.
inline std::size_t TextSize(const std::string& line) {
    return line.size() + 1;
}
std::size_t TextSize(const std::vector<std::string>& lines);

// The text of every library file, with its size in characters as TextSize counts it.
class LibraryText : public KeptLines {
public:
    LibraryText& operator=(std::vector<std::string> lines);
    LibraryText& operator=(std::initializer_list<std::string> lines) {
        return *this = std::vector<std::string>(lines);
    }

    void push_back(std::string line);
    template <class It> void Append(It first, It last) {
        for (; first != last; ++first)
            push_back(*first);
    }
    void reserve(std::size_t n) { lines_.reserve(n); }
    // Drops the lines from count on.
    void TruncateTo(std::size_t count);
    void clear();

    std::size_t Characters() const { return characters_; }

private:
    std::size_t characters_ = 0;
};

// The "path+date time" key of every loaded file, with a hashed lookup.
class LibraryKeys : public KeptLines {
public:
    LibraryKeys& operator=(std::vector<std::string> keys);
    LibraryKeys& operator=(std::initializer_list<std::string> keys) {
        return *this = std::vector<std::string>(keys);
    }

    void push_back(std::string key);
    void clear();

    bool Contains(const std::string& key) const { return known_.contains(key); }

private:
    std::unordered_set<std::string> known_;
};
