#pragma once
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A list of lines that is read once and then only referred to: the levels of the definition
// stack and the list being sent share one copy, so suspending a list costs the same whatever
// its length. Reads like a const vector; assigning a vector replaces the whole list.
class SharedLines {
public:
    using value_type = std::string;
    using const_iterator = std::vector<std::string>::const_iterator;
    using iterator = const_iterator;

    SharedLines() = default;
    SharedLines(std::vector<std::string> lines) // NOLINT: a vector is a list of lines
        : lines_(std::make_shared<const std::vector<std::string>>(std::move(lines))) {}
    SharedLines(std::initializer_list<std::string> lines) : SharedLines(std::vector<std::string>(lines)) {}

    std::size_t size() const { return lines_ ? lines_->size() : 0; }
    bool empty() const { return size() == 0; }
    const std::string& operator[](std::size_t i) const { return (*lines_)[i]; }
    const_iterator begin() const { return All().begin(); }
    const_iterator end() const { return All().end(); }
    void clear() { lines_.reset(); }
    const std::vector<std::string>& All() const {
        static const std::vector<std::string> none;
        return lines_ ? *lines_ : none;
    }
    // Whether two lists are the very same lines (not merely equal ones).
    bool SameAs(const SharedLines& other) const { return lines_ == other.lines_; }

    friend bool operator==(const SharedLines& a, const SharedLines& b) { return a.All() == b.All(); }
    friend bool operator==(const SharedLines& a, const std::vector<std::string>& b) { return a.All() == b; }

private:
    std::shared_ptr<const std::vector<std::string>> lines_;
};
