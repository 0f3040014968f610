// Any line, against comment markers taken from the input, keeps the line-word limits: at most
// 51 words, nothing after last, only words of the line, and a definer answer that names one.
#include "forth/LineWords.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Cuts the text up to the first newline off the front of rest and drops that newline. Without one,
// the whole text is the segment and rest becomes empty.
std::string TakeSegment(std::string& rest) {
    std::size_t nl = rest.find('\n');
    std::string segment = rest.substr(0, nl);
    rest = nl == std::string::npos ? std::string() : rest.substr(nl + 1);
    return segment;
}

// Starts at last + 1, so a last of -1 checks the whole array.
void CheckAfterLast(const LineWordList& lw) {
    for (int i = lw.last + 1; i < LineWordCapacity; ++i)
        if (!lw.words[static_cast<std::size_t>(i)].empty()) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string rest(reinterpret_cast<const char*>(data), size);
    std::string begin = TakeSegment(rest);
    std::string end = TakeSegment(rest);
    // What is left after two cuts: "a\nb\nc d" gives begin "a", end "b" and line "c d". Later
    // newlines stay in the line.
    const std::string& line = rest;

    WordTypeTable table;
    table.SetEntry(20, TwordTypes{20, begin, end, Styles::None, 0});
    table.SetEntry(21, TwordTypes{21, "(", ")", Styles::None, 0});
    table.SetEntry(22, TwordTypes{22, "\\", "#13", Styles::None, 0});
    ForthValues forth;
    // The same input text serves as comment marker and as definer, so a word can be both at once.
    forth.DefinerWords[5] = begin;
    forth.DefinerWords[6] = end;

    LineWordList split = SplitWords(line);
    // -1 stands for a line without words.
    if (split.last < -1 || split.last >= LineWordCapacity) std::abort();
    for (int i = 0; i <= split.last; ++i) {
        const std::string& w = split.words[static_cast<std::size_t>(i)];
        if (w.empty() || line.find(w) == std::string::npos) std::abort();
        // The cast matters where char is signed: byte 0xff would read as -1 and be taken for a
        // control character.
        for (char ch : w)
            if (static_cast<unsigned char>(ch) <= 32) std::abort();
    }
    CheckAfterLast(split);

    LineWordList words = StripComments(split, table);
    // Unlike SplitWords, StripComments does not answer -1: with no words left, last is 0 and that
    // word is empty. So the upper bound is 0 when split.last is -1.
    if (words.last < 0 || words.last >= LineWordCapacity || words.last > (split.last < 0 ? 0 : split.last))
        std::abort();
    CheckAfterLast(words);
    // The kept words are the line's words in their order, perhaps with one empty word at the end.
    int from = 0;
    for (int i = 0; i <= words.last; ++i) {
        const std::string& w = words.words[static_cast<std::size_t>(i)];
        if (w.empty()) {
            if (i != words.last) std::abort();
            continue;
        }
        // from moves only forward, which is what proves the order. With "a b c" split and "a c"
        // kept, a matches at 0, b is skipped and c matches at 2; "c a" would run off the end and
        // abort.
        while (from <= split.last && split.words[static_cast<std::size_t>(from)] != w)
            ++from;
        if (from > split.last) std::abort();
        ++from;
    }

    int kind = DefinerKind(line, table, forth.DefinerWords);
    if (kind < 0 || kind > DefinerCount) std::abort();
    // The answer counts from 1, with 0 for no definer, hence kind - 1 as the index.
    if (kind > 0) {
        const std::string& definer = forth.DefinerWords[static_cast<std::size_t>(kind - 1)];
        bool present = false;
        for (int i = 0; i <= words.last; ++i)
            present = present || words.words[static_cast<std::size_t>(i)] == definer;
        if (definer.empty() || !present) std::abort();
    }
    return 0;
}
