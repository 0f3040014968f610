#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "forth/DefinitionReader.h"
#include "forth/SourceFile.h"
#include "library/LibraryLists.h"

class Dialogs;
class WordTypeTable;

constexpr std::int32_t IndexCapacity = 50000;

inline const char* const IndexFullMessage =
    "Sorry maximum number of index entries reached\rreduce number of library includes";

struct TLibIndex {
    std::string Name; // upper-cased; empty when the definer word ended its line
    std::string Ends; // the keyword entry's end marker, as written; "#13" is one line
    std::int32_t Line = 0;
    std::int32_t FileIndex = 0;
    std::int32_t WordType = 0;
    std::int32_t Sid = 0;
    // The last line of a colon definition as indexing read it, its end word outside strings
    // and comments; -1 when not known (then the first line holding Ends ends it).
    std::int32_t EndLine = -1;
};

struct TSearchResult {
    std::string Library; // the LoadedLibraries line of the entry's file
    std::int32_t Line = 0;
    std::int32_t Entry = 0;
    std::int32_t Sid = 0;
};

// The loaded library: the text of every library file, the files, and the index of their
// definitions in the order they were added. Add entries with AddIndexEntry or IndexLines and
// empty it with EmptyLibrary (or ClearLibrary), so that the lookup table stays in step.
struct Library {
    LibraryText LibraryLines;
    LibraryKeys LoadedLibraries;                 // "path+date time", one per file
    std::vector<std::string> LibraryPaths;       // the path of each file, parallel to the above
    std::vector<std::int32_t> LibraryFirstLines; // where each file starts in LibraryLines
    std::vector<std::int32_t> LibrarySids;       // the SID number each file was loaded with
    std::vector<TLibIndex> LibraryIndex;         // size() is IndexCount, at most IndexCapacity

    // Name -> position of the newest entry with that name, covering entries 0 .. NamesCovered-1.
    // FindWord falls back to the scan when the index was changed behind its back.
    std::unordered_map<std::string, std::int32_t> NewestByName;
    std::int32_t NamesCovered = 0;

    // The defining words the library's own colon definitions make, learnt as it is indexed.
    MadeDefiners MadeDefiningWords;
    // A file taught defining words that files loaded before it may use: they are read again
    // (SettleLibrary) once the load that brought it is over.
    bool ReindexWanted = false;

    // Characters LibraryLines may hold in all (LibraryTextLimit in the program).
    std::size_t TextLimit = 64u * 1024u * 1024u;

    std::int32_t IndexCount() const { return static_cast<std::int32_t>(LibraryIndex.size()); }
};

// ASCII upper case, as every comparison of names uses.
std::string UpperName(const std::string& word);

// Counts the entry unless the index is full; false (and nothing stored) when it is.
bool AddIndexEntry(Library& library, TLibIndex entry);

// Enters every definition of LibraryLines from firstLine to the last line: one entry for each
// word that FindKeyword knows, named by the word after it. Once the index is full, each further
// definer shows IndexFullMessage and sets stopRequested; indexing stops after any line at
// whose end stopRequested is set.
void IndexLines(Library& library, const WordTypeTable& wordTypes, std::int32_t fileNumber,
                std::int32_t firstLine, std::int32_t sid, bool& stopRequested, Dialogs& dialogs);

// IndexLines over the lines [first, end) of one file, a number of lines at a time, so that a
// large file can be read in steps with the event loop in between. The steps together enter what
// one IndexLines enters.
class LineIndexer {
public:
    LineIndexer(Library& library, const WordTypeTable& wordTypes, std::int32_t fileNumber, std::int64_t first,
                std::int64_t end, std::int32_t sid);
    // Reads up to `lines` more lines. False once the reading is over: at the end, when the index
    // filled or stopRequested was set (as IndexLines stops), or when the index was changed
    // since the last step (read again or emptied: what is left would be entered twice).
    bool Step(std::int64_t lines, bool& stopRequested, Dialogs& dialogs);

private:
    Library& library_;
    const WordTypeTable& wordTypes_;
    DefinitionReader reader_;
    std::int32_t fileNumber_;
    std::int64_t first_, next_, end_;
    std::int32_t sid_;
    std::int32_t expected_;  // IndexCount after the last step
    std::int32_t open_ = -1; // the entry whose colon definition is still open
    bool done_ = false;
};

// The index built again from the loaded text, file by file with each file's SID, as the word
// types now read it; lines and files stay. The library's own defining words are learnt from
// all of it first, so a file uses those of files loaded after it too. Stops as IndexLines does
// when the index fills.
void ReindexLibrary(Library& library, const WordTypeTable& wordTypes, bool& stopRequested, Dialogs& dialogs);

// The newest entry whose Name equals the word upper-cased and trimmed (codes 32 and below).
// The result is left as it was when there is none.
bool FindWord(const Library& library, const std::string& word, TSearchResult& result);

// A definition's lines: one line for an end marker "#13", else up to and including the first
// line holding the end marker, or up to the last line of LibraryLines when no line does (an
// empty marker included); origin names the library file and line. A result that no longer fits
// the library (cleared since) gives no line.
struct DefinitionText {
    std::vector<std::string> lines;
    LineOrigin origin;
    std::int32_t sid = 0;
};
DefinitionText DefinitionOf(const Library& library, const TSearchResult& found);

// Empties lines, files, index and lookup table; the capacity stays allocated.
void EmptyLibrary(Library& library);
