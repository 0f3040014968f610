#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct SendState;

constexpr std::int32_t IndexCapacity = 50000;

struct TLibIndex {
    std::string Name; // upper-cased; empty when the definer word ended its line
    std::string Ends; // the keyword entry's end marker, as written; "#13" is one line
    std::int32_t Line = 0;
    std::int32_t FileIndex = 0;
    std::int32_t WordType = 0;
    std::int32_t Sid = 0;
};

struct TSearchResult {
    std::string Library; // the LoadedLibraries line of the entry's file
    std::int32_t Line = 0;
    std::int32_t Entry = 0;
    std::int32_t Sid = 0;
};

// The loaded library: the text of every library file, the files, and the index of their
// definitions in the order they were added.
struct Library {
    std::vector<std::string> LibraryLines;
    std::vector<std::string> LoadedLibraries;      // "path+date time", one per file
    std::vector<std::string> LibraryPaths;         // the path of each file, parallel to the above
    std::vector<std::int32_t> LibraryFirstLines;   // where each file starts in LibraryLines
    std::vector<TLibIndex> LibraryIndex;           // size() is IndexCount, at most IndexCapacity

    std::int32_t IndexCount() const { return static_cast<std::int32_t>(LibraryIndex.size()); }
};

// The newest entry whose Name equals the word upper-cased and trimmed.
bool FindWord(const Library& library, const std::string& word, TSearchResult& result);
// Replaces SendLines with the definition's lines; StackDepth is left alone.
void LoadDefinition(const Library& library, const TSearchResult& found, SendState& send);
