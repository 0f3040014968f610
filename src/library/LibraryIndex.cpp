#include "library/LibraryIndex.h"

#include "forth/ForthValues.h"
#include "forth/LineWords.h"
#include "forth/WordTypes.h"
#include "library/LibraryFiles.h"
#include "platform/Dialogs.h"

namespace {

bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

void NoteName(Library& library, std::int32_t position) {
    library.NewestByName.insert_or_assign(library.LibraryIndex[static_cast<std::size_t>(position)].Name,
                                          position);
}

// Brings the lookup table up to the index, from scratch when entries went missing.
void CoverNames(Library& library) {
    if (library.NamesCovered > library.IndexCount()) {
        library.NewestByName.clear();
        library.NamesCovered = 0;
    }
    for (; library.NamesCovered < library.IndexCount(); ++library.NamesCovered)
        NoteName(library, library.NamesCovered);
}

} // namespace

std::string UpperName(const std::string& word) {
    std::string u = word;
    for (char& c : u)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return u;
}

bool AddIndexEntry(Library& library, TLibIndex entry) {
    if (library.IndexCount() >= IndexCapacity) return false;
    if (library.LibraryIndex.capacity() < static_cast<std::size_t>(IndexCapacity)) {
        library.LibraryIndex.reserve(static_cast<std::size_t>(IndexCapacity));
        library.NewestByName.reserve(static_cast<std::size_t>(IndexCapacity));
    }
    CoverNames(library);
    library.LibraryIndex.push_back(std::move(entry));
    NoteName(library, library.NamesCovered++);
    return true;
}

void IndexLines(Library& library, const WordTypeTable& wordTypes, std::int32_t fileNumber,
                std::int32_t firstLine, std::int32_t sid, bool& stopRequested, Dialogs& dialogs) {
    const auto count = static_cast<std::int64_t>(library.LibraryLines.size());
    for (std::int64_t k = firstLine < 0 ? 0 : firstLine; k < count; ++k) {
        const LineWordList lw = LineWords(library.LibraryLines[static_cast<std::size_t>(k)], wordTypes);
        for (int j = 0; j <= lw.last; ++j) {
            auto keyword = wordTypes.FindKeyword(lw.words[static_cast<std::size_t>(j)]);
            if (!keyword) continue;
            // A definer at the last position has no name: the entry's Name stays empty.
            TLibIndex entry{j < lw.last ? UpperName(lw.words[static_cast<std::size_t>(j + 1)])
                                        : std::string(),
                            keyword->endMarker,
                            static_cast<std::int32_t>(k),
                            fileNumber,
                            keyword->typeNumber,
                            sid};
            if (!AddIndexEntry(library, std::move(entry))) {
                dialogs.ShowMessage(IndexFullMessage);
                stopRequested = true;
            }
        }
        if (stopRequested) return;
    }
}

bool FindWord(const Library& library, const std::string& word, TSearchResult& result) {
    std::size_t b = 0, e = word.size();
    while (b < e && IsBlankOrControl(word[b]))
        ++b;
    while (e > b && IsBlankOrControl(word[e - 1]))
        --e;
    const std::string key = UpperName(word.substr(b, e - b));

    std::int32_t found = -1;
    bool trusted = library.NamesCovered == library.IndexCount();
    if (trusted) {
        auto it = library.NewestByName.find(key);
        if (it != library.NewestByName.end()) {
            found = it->second;
            // An entry that no longer says what the table says was replaced behind its back.
            trusted = found >= 0 && found < library.IndexCount() &&
                      library.LibraryIndex[static_cast<std::size_t>(found)].Name == key;
        }
    }
    if (!trusted) {
        found = -1;
        for (std::int32_t i = library.IndexCount() - 1; i >= 0 && found < 0; --i)
            if (library.LibraryIndex[static_cast<std::size_t>(i)].Name == key) found = i;
    }
    if (found < 0) return false;

    const TLibIndex& entry = library.LibraryIndex[static_cast<std::size_t>(found)];
    const auto file = static_cast<std::size_t>(entry.FileIndex);
    result.Library = entry.FileIndex >= 0 && file < library.LoadedLibraries.size()
                         ? library.LoadedLibraries[file]
                         : std::string();
    result.Line = entry.Line;
    result.Entry = found;
    result.Sid = entry.Sid;
    return true;
}

DefinitionText DefinitionOf(const Library& library, const TSearchResult& found) {
    DefinitionText d;
    d.sid = found.Sid;
    const auto lineCount = static_cast<std::int64_t>(library.LibraryLines.size());
    const bool fits =
        found.Entry >= 0 && found.Entry < library.IndexCount() && found.Line >= 0 && found.Line < lineCount;
    if (!fits) return d;
    const TLibIndex& entry = library.LibraryIndex[static_cast<std::size_t>(found.Entry)];
    if (entry.Ends == EndOfLineMarker) {
        d.lines.push_back(library.LibraryLines[static_cast<std::size_t>(found.Line)]);
    } else {
        for (std::int64_t k = found.Line; k < lineCount; ++k) {
            const std::string& line = library.LibraryLines[static_cast<std::size_t>(k)];
            d.lines.push_back(line);
            if (!entry.Ends.empty() && line.find(entry.Ends) != std::string::npos) break;
        }
    }
    const auto file = static_cast<std::size_t>(entry.FileIndex);
    if (entry.FileIndex >= 0 && file < library.LibraryPaths.size() && file < library.LibraryFirstLines.size())
        d.origin = {library.LibraryPaths[file], found.Line - library.LibraryFirstLines[file]};
    return d;
}

void EmptyLibrary(Library& library) {
    library.LibraryLines.clear();
    library.LoadedLibraries.clear();
    library.LibraryPaths.clear();
    library.LibraryFirstLines.clear();
    library.LibraryIndex.clear();
    library.NewestByName.clear();
    library.NamesCovered = 0;
}
