/*
 * Keeps the sent lines and a copy of the one being typed. Typed builds that copy byte by byte and
 * passes it to Add at each Enter, while Older and Newer move the index walk_ through the kept
 * lines. Whatever changes the lines must end the walk, as walk_ rests at their count.
 */
#include "terminal/TypedHistory.h"

void TypedHistory::Add(const std::string& line) {
    if (!line.empty() && (lines_.empty() || lines_.back() != line)) {
        lines_.push_back(line);
        if (lines_.size() > Capacity) lines_.pop_front();
    }
    // Done for an empty or repeated line too.
    EndWalk();
}

std::optional<std::string> TypedHistory::Older() {
    if (walk_ == 0) return std::nullopt;
    return lines_[--walk_];
}

std::optional<std::string> TypedHistory::Newer() {
    if (walk_ >= lines_.size()) return std::nullopt;
    if (++walk_ == lines_.size()) return std::string();
    return lines_[walk_];
}

std::string TypedHistory::Serialise() const {
    std::string out;
    for (const std::string& line : lines_)
        out += line + '\n';
    return out;
}

TypedHistory TypedHistory::Parse(const std::string& stored) {
    TypedHistory h;
    std::size_t from = 0;
    while (from < stored.size()) {
        std::size_t nl = stored.find('\n', from);
        std::string line = stored.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        h.Add(line);
        if (nl == std::string::npos) break;
        from = nl + 1;
    }
    return h;
}

void TypedHistory::Load(const std::string& stored) {
    TypedHistory parsed = Parse(stored);
    // Only the lines are taken over, so atPrompt_ survives.
    lines_ = std::move(parsed.lines_);
    EndWalk();
}

void TypedHistory::Typed(const std::string& bytes) {
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // In a CR LF pair the CR keeps the line and the LF finds an empty prompt, which Add
        // ignores.
        if (c == '\r' || c == '\n') {
            Add(atPrompt_);
            atPrompt_.clear();
        } else if (c == '\b' || c == 127) {
            if (!atPrompt_.empty()) atPrompt_.pop_back();
        } else if (c >= 32 || c == '\t') {
            atPrompt_ += ch;
        } else {
            atPrompt_.clear();
            EndWalk();
        }
    }
}
