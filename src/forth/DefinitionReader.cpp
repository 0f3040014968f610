#include "forth/DefinitionReader.h"

#include "platform/AsciiText.h"

namespace {

// The words after which Forth takes the next word as a name, whatever it looks like.
bool ParsesNextWord(std::string_view word) {
    for (std::string_view w : {"'", "[']", "CHAR", "[CHAR]", "POSTPONE", "[COMPILE]"})
        if (SameIgnoringCase(word, w)) return true;
    return false;
}

// 12, -1, $FF, #10, %101, 'c': what the text interpreter takes for a number.
bool LooksLikeNumber(std::string_view word) {
    if (word.size() == 3 && word.front() == '\'' && word.back() == '\'') return true;
    std::size_t i = 0;
    bool hex = false;
    if (i < word.size() && (word[i] == '$' || word[i] == '#' || word[i] == '%' || word[i] == '&'))
        hex = word[i++] == '$';
    if (i < word.size() && word[i] == '-') ++i;
    if (i == word.size()) return false;
    for (; i < word.size(); ++i) {
        const char c = AsciiUpper(word[i]);
        if (!(c >= '0' && c <= '9') && !(hex && c >= 'A' && c <= 'F') && c != '.') return false;
    }
    return true;
}

// A line of one word that may begin a structure of field lines: "struct", a structure it
// extends ("list%", named as the struct words name them), or the offset a run of +field or
// field: lines starts from ("0").
bool OpensStructure(std::string_view word) {
    return SameIgnoringCase(word, "STRUCT") || (word.size() > 1 && word.back() == '%') ||
           LooksLikeNumber(word);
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

int DefinitionReader::MadeEntryOf(std::string_view word) const {
    if (!made_ || made_->empty()) return WordTypeTable::NoEntry;
    auto it = made_->find(UpperAscii(word));
    return it == made_->end() ? WordTypeTable::NoEntry : it->second;
}

void DefinitionReader::Forget(std::string_view name) {
    if (made_ && !made_->empty()) made_->erase(UpperAscii(name));
}

void DefinitionReader::CloseBody(std::int32_t number) {
    bodyEnd_.clear();
    bodyClosedOn_ = number;
    if (!bodyName_.empty() && made_) {
        if (bodyDefines_ != WordTypeTable::NoEntry && !bodyNamesItself_ &&
            table_.KeywordEntryOf(bodyName_) == WordTypeTable::NoEntry) {
            if (made_->insert_or_assign(bodyName_, bodyDefines_).second) ++learnt_;
        } else {
            Forget(bodyName_);
        }
    }
    bodyName_.clear();
}

void DefinitionReader::FollowStructure(std::string_view firstWord, std::int32_t number, bool outside,
                                       int wordsSeen, std::size_t use, bool made) {
    if (!outside) {
        runOpener_ = -1;
        runDefiner_.clear();
        return;
    }
    if (wordsSeen == 0) return; // blank lines and comments go on with what was open
    if (use == std::string::npos) {
        runOpener_ = wordsSeen == 1 && found_.empty() && OpensStructure(firstWord) ? number : -1;
        runDefiner_.clear();
        return;
    }
    if (runOpener_ < 0) return;
    Definition& d = found_[use];
    std::string definer = UpperAscii(d.word);
    // Field words of one entry (field: cfield: +field) make one structure; a made defining word
    // is known by its name alone.
    const bool sameKind = definer == runDefiner_ || (!made && !runMade_ && d.entry == runEntry_);
    if (runDefiner_.empty()) {
        runDefiner_ = std::move(definer);
        runEntry_ = d.entry;
        runMade_ = made;
    } else if (!sameKind) {
        // Fields lay out offsets on the stack that only the closing word takes: one alone
        // means nothing to the board.
        d.closesStructure = true;
        d.structureLine = runOpener_;
        runOpener_ = -1;
        runDefiner_.clear();
    }
}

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
            bodyName_.clear(); // what it would have made is not known
            bodyClosedOn_ = number - 1;
        }
    }
    const bool interpreting = bodyEnd_.empty() && structureLine_ < 0;
    int wordsSeen = 0;                   // outside comments
    std::string_view firstWord;          // outside comments
    std::size_t use = std::string::npos; // the line's first one-line definition
    bool useMade = false;                // by a made defining word
    while (words.Next(w)) {
        if (const int comment = table_.CommentBeginEntryOf(w); comment != WordTypeTable::NoEntry) {
            words.SkipComment(table_, comment);
            continue;
        }
        if (wordsSeen++ == 0) firstWord = w;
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
                CloseBody(number);
            } else if (bodyDefines_ == WordTypeTable::NoEntry) {
                // Only the definers of the word types count: a word made to define as well would
                // take every word built on it along, right or wrong.
                const int n = table_.KeywordEntryOf(w);
                if (n != WordTypeTable::NoEntry && table_.Entry(n).endMarker == EndOfLineMarker)
                    bodyDefines_ = n;
            }
            if (SameIgnoringCase(w, "NEXTNAME")) bodyNamesItself_ = true;
            continue;
        }
        if (structureLine_ >= 0 && table_.HoldsEndMarker(structureEntry_, w)) {
            structureLine_ = -1;
            continue;
        }
        if (SameIgnoringCase(w, ":NONAME")) {
            bodyEnd_.assign(1, ';');
            bodyName_.clear();
            continue;
        }
        int n = table_.KeywordEntryOf(w);
        const bool made = n == WordTypeTable::NoEntry;
        if (made) {
            n = MadeEntryOf(w);
            if (n == WordTypeTable::NoEntry) continue;
            // Only a new name makes it a definition: before a definer, a comment or a number,
            // or at the line's end, the word was taken for a defining word wrongly (one that
            // gives a value, "table constant names").
            Words ahead = words;
            std::string_view next;
            if (!ahead.Next(next) || table_.KeywordEntryOf(next) != WordTypeTable::NoEntry ||
                table_.CommentBeginEntryOf(next) != WordTypeTable::NoEntry ||
                MadeEntryOf(next) != WordTypeTable::NoEntry || LooksLikeNumber(next))
                continue;
        }
        const std::string& end = table_.Entry(n).endMarker;
        if (end.empty()) continue;
        Definition d;
        d.entry = n;
        d.word = w;
        words.Next(d.name); // Forth takes the next word as the name, whatever it looks like
        if (end == EndOfLineMarker) {
            if (structureLine_ >= 0) {
                d.structureLine = structureLine_;
                d.structureEnd = table_.Entry(structureEntry_).endMarker;
            }
            Forget(d.name);
        } else if (end.front() == ';') {
            bodyEnd_ = table_.UpperEnd(n);
            bodyName_ = UpperAscii(d.name);
            bodyDefines_ = WordTypeTable::NoEntry;
            bodyNamesItself_ = false;
        } else {
            structureLine_ = number;
            structureEntry_ = n;
            Forget(d.name);
        }
        if (end == EndOfLineMarker && d.structureLine < 0 && use == std::string::npos) {
            use = found_.size();
            useMade = made;
        }
        found_.push_back(d);
    }
    FollowStructure(firstWord, number, interpreting && bodyEnd_.empty() && structureLine_ < 0, wordsSeen, use,
                    useMade);
    return found_;
}
