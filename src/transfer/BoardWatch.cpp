#include "transfer/BoardWatch.h"

#include <algorithm>

BoardWatch::BoardWatch(std::vector<std::string> texts) : texts_(std::move(texts)) {
    std::erase(texts_, std::string());
    for (const std::string& t : texts_)
        longest_ = std::max(longest_, t.size());
}

std::optional<std::string> BoardWatch::Feed(const std::string& piece) {
    if (texts_.empty()) return std::nullopt;
    const std::string seen = tail_ + piece;
    // A match must end inside the new piece: one wholly in the tail was told before.
    std::optional<std::string> found;
    std::size_t firstEnd = std::string::npos;
    for (const std::string& t : texts_) {
        std::size_t from = tail_.size() >= t.size() ? tail_.size() - t.size() + 1 : 0;
        std::size_t at = seen.find(t, from);
        if (at != std::string::npos && at + t.size() < firstEnd) {
            firstEnd = at + t.size();
            found = t;
        }
    }
    tail_ = seen.substr(seen.size() - std::min(seen.size(), longest_ - 1));
    return found;
}

std::string WithoutHandshake(const std::string& text, char ack, char enq) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ack && c != enq) out += c;
    return out;
}
