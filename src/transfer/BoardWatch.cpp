#include "transfer/BoardWatch.h"

#include <algorithm>

BoardWatch::BoardWatch(std::vector<std::string> texts) : texts_(std::move(texts)) {
    std::erase(texts_, std::string());
    for (const std::string& t : texts_)
        longest_ = std::max(longest_, t.size());
}

void BoardWatch::Sent(const std::string& text) {
    echo_ = text;
    while (!echo_.empty() && (echo_.back() == '\r' || echo_.back() == '\n'))
        echo_.pop_back();
}

std::optional<std::string> BoardWatch::Feed(const std::string& received) {
    if (texts_.empty()) return std::nullopt;
    std::size_t echoed = 0;
    while (echoed < received.size() && echoed < echo_.size() && received[echoed] == echo_[echoed])
        ++echoed;
    // Only the front of the echo may still be missing: anything else ends the wait for it.
    echo_ = echoed < received.size() ? std::string() : echo_.substr(echoed);
    const std::string piece = received.substr(echoed);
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
