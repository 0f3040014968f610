/*
 * Keeps one text line per word and type, sorted without regard to case, and answers from it which
 * words share an initial and which type a word has. BuildWordList turns index entries into lines,
 * and Assign sorts them, drops repeats and fills firstLine_, the hash map that IsLibraryWord
 * reads. lines_ and firstLine_ have to change together, and the binary searches need the sorted
 * order. The remaining functions work on plain text, finding the line at a pane position and the
 * comment lines above a definition.
 */
#include "library/LibraryWordList.h"

#include "platform/AsciiText.h"

#include <algorithm>
#include <cstdio>
#include <numeric>

namespace {

unsigned char Upper(char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u >= 'a' && u <= 'z' ? static_cast<unsigned char>(u - 32) : u;
}

} // namespace

// Compares unsigned upper-cased bytes, with a prefix before the longer text. This has to be the
// same order Assign sorts by, since Add searches the assigned lines with it.
bool LessIgnoringCase(const std::string& a, const std::string& b) {
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = Upper(a[i]), y = Upper(b[i]);
        if (x != y) return x < y;
    }
    return a.size() < b.size();
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    return SameIgnoringCase(a, b);
}

// Types from -9 to 99 take exactly two characters, which WordPart and TypePart count on when they
// split the line: "DUP" with 5 gives "DUP 05", with -1 "DUP -1".
std::string WordListLine(const std::string& name, std::int32_t wordType) {
    char number[16];
    std::snprintf(number, sizeof number, "%02d", static_cast<int>(wordType));
    return name + " " + number;
}

std::string WordPart(const std::string& line) {
    return line.size() <= 2 ? std::string() : TrimBlanks(line.substr(0, line.size() - 2));
}

// Reads the last two characters only: "DUP 05" gives 5 and "DUP -1" gives -1. Anything that is not
// a number there gives 0.
std::int32_t TypePart(const std::string& line) {
    if (line.size() < 2) return 0;
    const char a = line[line.size() - 2], b = line[line.size() - 1];
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    if (!digit(b)) return 0;
    if (digit(a)) return (a - '0') * 10 + (b - '0');
    if (a == '-') return -(b - '0');
    if (a == '+') return b - '0';
    return 0;
}

void LibraryWordList::Clear() {
    lines_.clear();
    firstLine_.clear();
}

// Keeps the line that sorts first for each word, whatever order lines are added in: with "DUP 12"
// and "DUP 03" both listed, the word maps to "DUP 03". The line must already be in lines_ at
// index.
void LibraryWordList::NoteFirst(std::size_t index) {
    const std::string& line = lines_[index];
    auto [it, added] = firstLine_.try_emplace(WordPart(line), line);
    if (!added && LessIgnoringCase(line, it->second)) it->second = line;
}

bool LibraryWordList::Add(const std::string& line) {
    auto at = std::lower_bound(lines_.begin(), lines_.end(), line, LessIgnoringCase);
    // An equal line, if there is one, stands exactly where the search stops; the one already
    // listed stays.
    if (at != lines_.end() && EqualIgnoringCase(*at, line)) return false;
    std::size_t index = static_cast<std::size_t>(at - lines_.begin());
    lines_.insert(at, line);
    NoteFirst(index);
    return true;
}

void LibraryWordList::Assign(std::vector<std::string> lines) {
    // Sorting upper-cased copies compares plain bytes, several times faster than folding case
    // at every comparison; the stable order keeps the first of equal lines first.
    std::vector<std::string> keys(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        keys[i] = UpperAscii(lines[i]);
    std::vector<std::size_t> order(lines.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t x, std::size_t y) {
        const std::string& a = keys[x];
        const std::string& b = keys[y];
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char p, char q) {
            return static_cast<unsigned char>(p) < static_cast<unsigned char>(q);
        });
    });
    // The old list is dropped only after the sorting, so running out of memory before this leaves
    // it whole.
    Clear();
    lines_.reserve(lines.size());
    firstLine_.reserve(lines.size());
    const std::string* previous = nullptr;
    for (std::size_t i : order) {
        // Equal keys are neighbours after the sort, so one look back finds every repeat. previous
        // points into keys because the lines themselves are moved away as the loop runs.
        if (previous && *previous == keys[i]) continue;
        previous = &keys[i];
        lines_.push_back(std::move(lines[i]));
        // In list order the first line of a word is the one met first.
        firstLine_.try_emplace(WordPart(lines_.back()), lines_.back());
    }
}

bool LibraryWordList::IsLibraryWord(const std::string& word, std::int32_t& wordType) const {
    // The word is upper-cased but the stored keys are not, so this relies on the index holding
    // names in capitals. wordType is left alone when the word is not found.
    auto it = firstLine_.find(UpperAscii(TrimBlanks(word)));
    if (it == firstLine_.end()) return false;
    wordType = TypePart(it->second);
    return true;
}

std::pair<std::size_t, std::size_t> LibraryWordList::LinesStartingWith(char c) const {
    const unsigned char key = Upper(c);
    auto first = std::partition_point(lines_.begin(), lines_.end(),
                                      [&](const std::string& l) { return !l.empty() && Upper(l[0]) < key; });
    // Empty lines sort first, so they stay out of any range.
    while (first != lines_.end() && first->empty())
        ++first;
    auto last = std::partition_point(first, lines_.end(),
                                     [&](const std::string& l) { return !l.empty() && Upper(l[0]) == key; });
    return {static_cast<std::size_t>(first - lines_.begin()),
            static_cast<std::size_t>(last - lines_.begin())};
}

void BuildWordList(const Library& library, LibraryWordList& list) {
    std::vector<std::string> lines;
    lines.reserve(library.LibraryIndex.size());
    // Entries without a name are skipped. A name defined with two types gets two lines; the same
    // name and type twice ends as one line in Assign.
    for (const TLibIndex& entry : library.LibraryIndex)
        if (!entry.Name.empty()) lines.push_back(WordListLine(entry.Name, entry.WordType));
    list.Assign(std::move(lines));
}

std::string Initials(const LibraryWordList& list) {
    std::string out;
    bool first = true;
    char previous = 0;
    for (const std::string& line : list.Lines()) {
        if (line.empty()) continue;
        char c = line[0];
        // Lines with the same initial stand together, so comparing with the previous one is
        // enough: DROP, DUP and SWAP give "DS".
        if (first || c != previous) out += c;
        first = false;
        previous = c;
    }
    return out;
}

// Moves p to the start of the next line, or to the end of the text. In "AB\rCD" position 2 gives
// "AB\r" and sets p to 3; position 3 gives "CD" and sets p to 5. At position 0 the line comes
// without its "\r".
std::string LineAtPosition(const std::string& text, int& p) {
    const std::size_t length = text.size();
    std::size_t pos = p < 0 ? 0 : std::min(static_cast<std::size_t>(p), length);
    if (pos == 0) {
        std::size_t cr = text.find('\r');
        if (cr == std::string::npos) {
            p = static_cast<int>(length);
            return text;
        }
        p = static_cast<int>(cr + 1);
        return text.substr(0, cr);
    }
    // Searching from pos - 1 makes a position just after a "\r" belong to the line that starts
    // there.
    std::size_t start = text.rfind('\r', pos - 1);
    start = start == std::string::npos ? 0 : start + 1;
    std::size_t cr = text.find('\r', start);
    std::size_t end = cr == std::string::npos ? length : cr + 1;
    p = static_cast<int>(end);
    return text.substr(start, end - start);
}

namespace {

// A line the comment block takes: one that begins with a line-comment word of the word types,
// or one that is a single comment closed on the line, such as a stack comment.
bool IsCommentLine(const std::string& line, const WordTypeTable& table) {
    const std::string_view text(line);
    std::size_t b = 0, e = text.size();
    while (b < e && IsBlankOrControl(text[b]))
        ++b;
    while (e > b && IsBlankOrControl(text[e - 1]))
        --e;
    std::size_t firstEnd = b, lastStart = e;
    while (firstEnd < e && !IsBlankOrControl(text[firstEnd]))
        ++firstEnd;
    while (lastStart > firstEnd && !IsBlankOrControl(text[lastStart - 1]))
        --lastStart;
    // Only the first and last words decide: if the table has "(" closed by ")", then "( a -- b )"
    // counts. A line of one word counts only when its comment runs to the end of the line, as
    // lastStart then equals firstEnd.
    const int n = table.CommentBeginEntryOf(text.substr(b, firstEnd - b));
    if (n == WordTypeTable::NoEntry) return false;
    return table.Entry(n).endMarker == EndOfLineMarker ||
           (lastStart > firstEnd && table.HoldsEndMarker(n, text.substr(lastStart, e - lastStart)));
}

} // namespace

std::vector<std::string> CommentBlock(const std::vector<std::string>& libraryLines, std::int32_t line,
                                      const WordTypeTable& table) {
    std::vector<std::string> block;
    // line counts from 0 and only lines above it are read, so a value equal to the size is still
    // accepted.
    if (line <= 0 || static_cast<std::size_t>(line) > libraryLines.size()) return block;
    const std::size_t end = static_cast<std::size_t>(line);
    std::size_t k = end;
    // Walks up until a line is no comment: for a definition at 12 with comments at 10 and 11, k
    // stops at 10 and the block is those two, in file order.
    while (k > 0 && IsCommentLine(libraryLines[k - 1], table))
        --k;
    block.assign(libraryLines.begin() + static_cast<std::ptrdiff_t>(k),
                 libraryLines.begin() + static_cast<std::ptrdiff_t>(end));
    return block;
}
