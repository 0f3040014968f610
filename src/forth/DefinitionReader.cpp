#include "forth/DefinitionReader.h"

#include "platform/AsciiText.h"

namespace {

// The words after which Forth takes the next word as a name, whatever it looks like.
bool ParsesNextWord(std::string_view word) {
    for (std::string_view w : {"'", "[']", "CHAR", "[CHAR]", "POSTPONE", "[COMPILE]"})
        if (SameIgnoringCase(word, w)) return true;
    return false;
}

// The words of one line in turn.
class Words {
public:
    explicit Words(const std::string& line) : line_(line) {}
    bool Next(std::string_view& word) {
        while (at_ < line_.size() && IsBlankOrControl(line_[at_]))
            ++at_;
        const std::size_t start = at_;
        while (at_ < line_.size() && !IsBlankOrControl(line_[at_]))
            ++at_;
        word = std::string_view(line_).substr(start, at_ - start);
        return at_ > start;
    }
    // Past the comment that entry n opened: to the word holding its end marker, or, for an
    // end-of-line comment, to the end of the line.
    void SkipComment(const WordTypeTable& table, int n) {
        if (table.Entry(n).endMarker == EndOfLineMarker) {
            at_ = line_.size();
            return;
        }
        std::string_view w;
        while (Next(w) && !table.HoldsEndMarker(n, w)) {
        }
    }
    void SkipString() {
        std::string_view w;
        while (Next(w) && w.find('"') == std::string_view::npos) {
        }
    }

private:
    const std::string& line_;
    std::size_t at_ = 0;
};

} // namespace

const std::vector<Definition>& DefinitionReader::Read(const std::string& line, std::int32_t number) {
    found_.clear();
    Words words(line);
    std::string_view w;
    // A definer in the first column ends a colon definition left open (by a syntax this
    // reading does not know), as a Forth source begins its definitions there.
    if (!bodyEnd_.empty() && !line.empty() && !IsBlankOrControl(line.front())) {
        std::string_view first;
        Words peek(line);
        peek.Next(first);
        if (table_.KeywordEntryOf(first) != WordTypeTable::NoEntry || SameIgnoringCase(first, ":NONAME")) {
            bodyEnd_.clear();
            bodyClosedOn_ = number - 1;
        }
    }
    while (words.Next(w)) {
        if (const int comment = table_.CommentBeginEntryOf(w); comment != WordTypeTable::NoEntry) {
            words.SkipComment(table_, comment);
            continue;
        }
        if (w.find('"') != std::string_view::npos) {
            words.SkipString();
            continue;
        }
        if (ParsesNextWord(w)) {
            words.Next(w);
            continue;
        }
        if (!bodyEnd_.empty()) {
            if (SameIgnoringCase(w, bodyEnd_)) {
                bodyEnd_.clear();
                bodyClosedOn_ = number;
            }
            continue;
        }
        if (structureLine_ >= 0 && table_.HoldsEndMarker(structureEntry_, w)) {
            structureLine_ = -1;
            continue;
        }
        if (SameIgnoringCase(w, ":NONAME")) {
            bodyEnd_.assign(1, ';');
            continue;
        }
        const int n = table_.KeywordEntryOf(w);
        if (n == WordTypeTable::NoEntry) continue;
        const std::string& end = table_.Entry(n).endMarker;
        if (end.empty()) continue;
        Definition d;
        d.entry = n;
        words.Next(d.name); // Forth takes the next word as the name, whatever it looks like
        if (end == EndOfLineMarker) {
            if (structureLine_ >= 0) {
                d.structureLine = structureLine_;
                d.structureEnd = table_.Entry(structureEntry_).endMarker;
            }
        } else if (end.front() == ';') {
            bodyEnd_ = table_.UpperEnd(n);
        } else {
            structureLine_ = number;
            structureEntry_ = n;
        }
        found_.push_back(d);
    }
    return found_;
}
