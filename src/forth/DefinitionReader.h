#pragma once
#include "forth/WordTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One word a library line defines.
struct Definition {
    int entry = WordTypeTable::NoEntry; // the keyword entry of its definer
    std::string_view name;              // the next word; empty at the line's end
    // Inside an open structure (a definition whose end marker is neither "#13" nor begins with
    // ";"), a one-line definer's word means nothing alone: it is fetched as the whole structure.
    std::int32_t structureLine = -1;
    std::string_view structureEnd; // the structure's end marker, as written
};

// Reads library lines, in order, as Forth reads them for what they define: words inside strings
// (from a word holding a double quote to the next such word) and inside comments of the word
// types are not looked at, a definer word inside a colon definition (from a definer whose end
// marker begins with ";", or :noname, to the word equal to that marker) compiles and defines
// nothing, and the word after a word that parses it (' ['] char [char] postpone [compile]) is
// only a name, as is the word after a definer. A keyword entry with an empty end marker is a
// word shown in its own style and defines nothing. Strings and comments end with their line, as
// in the colouring; colon definitions and structures go on over lines, but a line that begins
// with a definer in its first column ends a colon definition left open.
class DefinitionReader {
public:
    explicit DefinitionReader(const WordTypeTable& table) : table_(table) {}

    // The definitions of line `number`; the views point into `line` and the table.
    const std::vector<Definition>& Read(const std::string& line, std::int32_t number);

    // Whether a colon definition is still open after the last line read, and the line on which
    // the last one closed (-1 before any did): the line holding its end word, or the line
    // before a definer in the first column that ended it.
    bool BodyOpen() const { return !bodyEnd_.empty(); }
    std::int32_t BodyClosedOn() const { return bodyClosedOn_; }

private:
    const WordTypeTable& table_;
    std::vector<Definition> found_;
    std::string bodyEnd_; // upper-cased; empty outside a colon definition
    std::int32_t bodyClosedOn_ = -1;
    std::int32_t structureLine_ = -1;
    int structureEntry_ = WordTypeTable::NoEntry;
};
