#pragma once
#include "forth/WordTypes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Defining words a library makes itself (": move: create , does> ... ;"), upper-cased, each
// with the keyword entry of the one-line definer its body uses.
using MadeDefiners = std::unordered_map<std::string, int>;

// One word a library line defines.
struct Definition {
    int entry = WordTypeTable::NoEntry; // the keyword entry of its definer
    std::string_view name;              // the next word; empty at the line's end
    // Inside an open structure (a definition whose end marker is neither "#13" nor begins with
    // ";"), a one-line definer's word means nothing alone: it is fetched as the whole structure.
    std::int32_t structureLine = -1;
    std::string_view structureEnd; // the structure's end marker, as written
    std::string_view word;         // the defining word, as written
    // Set on the word that closes a structure of field lines ("struct", lines of
    // "cell% field x", "end-struct s"): the structure runs from structureLine to this line, and
    // the entries of the lines in between belong to it.
    bool closesStructure = false;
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
//
// A colon definition whose body uses a one-line definer (create, variable ... or a defining
// word made before) is itself a defining word, as Forth's create ... does> words are: outside
// colon definitions, the word after it is defined, on one line. A body that names its word
// with nextname takes no name from the source and makes none. Such defining words are learnt
// into `made` as they are read; a name defined again in another way is forgotten there.
class DefinitionReader {
public:
    explicit DefinitionReader(const WordTypeTable& table, MadeDefiners* made = nullptr)
        : table_(table), made_(made) {}

    // The definitions of line `number`; the views point into `line` and the table.
    const std::vector<Definition>& Read(const std::string& line, std::int32_t number);

    // Whether a colon definition is still open after the last line read, and the line on which
    // the last one closed (-1 before any did): the line holding its end word, or the line
    // before a definer in the first column that ended it.
    bool BodyOpen() const { return !bodyEnd_.empty(); }
    std::int32_t BodyClosedOn() const { return bodyClosedOn_; }

    // Defining words learnt into `made` since the reader was made.
    int Learnt() const { return learnt_; }

private:
    int MadeEntryOf(std::string_view word) const;
    void Forget(std::string_view name);
    void CloseBody(std::int32_t number);
    // After a line: follows a structure of field lines, a line of one word ("struct", "list%",
    // "0") followed by lines of one kind of one-line definer (comments between) and closed by a
    // line of another kind, as gforth's struct ... end-struct and a run of field: lines ended
    // by constant are.
    void FollowStructure(std::string_view firstWord, std::int32_t number, bool outside, int wordsSeen,
                         std::size_t use, bool made);

    const WordTypeTable& table_;
    MadeDefiners* made_;
    int learnt_ = 0;
    std::vector<Definition> found_;
    std::string bodyEnd_;                      // upper-cased; empty outside a colon definition
    std::string bodyName_;                     // the open colon definition's name, upper-cased
    int bodyDefines_ = WordTypeTable::NoEntry; // the one-line definer its body uses
    bool bodyNamesItself_ = false;             // its body uses nextname
    // A structure of field lines: the line of one word that opened it (-1 for none), and the
    // defining word of its fields with its entry and whether the library made it.
    std::int32_t runOpener_ = -1;
    std::string runDefiner_;
    int runEntry_ = WordTypeTable::NoEntry;
    bool runMade_ = false;
    std::int32_t bodyClosedOn_ = -1;
    std::int32_t structureLine_ = -1;
    int structureEntry_ = WordTypeTable::NoEntry;
};
