#pragma once
#include "forth/WordTypes.h"
#include "library/LibraryIndex.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

// Every order of the library windows: bytes compared after ASCII letters are upper-cased, so
// signs and digits come before letters and a and A are the same.
bool LessIgnoringCase(const std::string& a, const std::string& b);
bool EqualIgnoringCase(const std::string& a, const std::string& b);

// The line an index entry gives: its name, a blank and its type with at least two digits.
std::string WordListLine(const std::string& name, std::int32_t wordType);
// A line's word: all but its last two characters, blanks removed at both ends.
std::string WordPart(const std::string& line);
// A line's type: the number its last two characters form, 0 when they form none.
std::int32_t TypePart(const std::string& line);

// The indexed words with their types, one "NAME 03" line each, kept sorted ignoring case; a
// line equal to one already there, ignoring case, is not added. Beside the lines it keeps the
// first line of each word, so that the colouring's question for every word costs one lookup.
class LibraryWordList {
public:
    void Clear();
    // False when an equal line is there already.
    bool Add(const std::string& line);
    // The list becomes these lines, sorted, the first of equal lines kept.
    void Assign(std::vector<std::string> lines);

    const std::vector<std::string>& Lines() const { return lines_; }
    std::size_t Count() const { return lines_.size(); }

    // True and the type of the first line, in list order, whose word equals the word upper-cased
    // and stripped of characters of code 32 or below at both ends.
    bool IsLibraryWord(const std::string& word, std::int32_t& wordType) const;

    // The positions [first, last) of the lines whose first character is c, ignoring case; the
    // lines beginning with c exactly lie among them.
    std::pair<std::size_t, std::size_t> LinesStartingWith(char c) const;

private:
    void NoteFirst(std::size_t index);

    std::vector<std::string> lines_;
    std::unordered_map<std::string, std::string> firstLine_; // word -> its first line
};

// Rebuilds the list from every index entry with a name.
void BuildWordList(const Library& library, LibraryWordList& list);

// The first character of each run of lines with the same first character, in list order.
std::string Initials(const LibraryWordList& list);

// The line of a pane's text (lines broken by CR LF) that holds position p, and p moved to the
// next line. At p = 0 the first line without its break; elsewhere from just after the last CR
// before p up to and including the next CR (or the end). A position beyond the end counts as
// the end, where a further call gives the last line again.
std::string LineAtPosition(const std::string& text, int& p);

// The comment lines directly above library line `line`, top to bottom: the run of lines that
// begin with a line-comment word of the word types ("\\", "//") or hold one comment closed on
// the line ("( n -- n )").
std::vector<std::string> CommentBlock(const std::vector<std::string>& libraryLines, std::int32_t line,
                                      const WordTypeTable& table);
