/*
 * Finds the definitions in the library's lines, keeps them as index entries and gives back a
 * definition's text by name. LineIndexer reads a file's lines through a DefinitionReader and adds
 * entries with AddIndexEntry, which also keeps NewestByName in step; FindWord looks a word up
 * there and DefinitionOf turns the hit into lines. NamesCovered says how many entries the table
 * has taken in, and FindWord relies on the table only when that equals the index count. An entry's
 * FileIndex is a position in the per-file lists.
 */
#include "library/LibraryIndex.h"

#include "forth/DefinitionReader.h"
#include "forth/WordTypes.h"
#include "library/LibraryFiles.h"
#include "platform/AsciiText.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <limits>

namespace {

// A later position replaces an earlier one under the same name, so a redefined word leads to its
// newest definition: with one name at entries 3 and 9 the table says 9.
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
    return UpperAscii(word);
}

bool AddIndexEntry(Library& library, TLibIndex entry) {
    if (library.IndexCount() >= IndexCapacity) return false;
    if (library.LibraryIndex.capacity() < static_cast<std::size_t>(IndexCapacity)) {
        library.LibraryIndex.reserve(static_cast<std::size_t>(IndexCapacity));
        library.NewestByName.reserve(static_cast<std::size_t>(IndexCapacity));
    }
    // The table is brought level before the push; NamesCovered then equals the new entry's
    // position, which is noted and counted right after the push.
    CoverNames(library);
    library.LibraryIndex.push_back(std::move(entry));
    NoteName(library, library.NamesCovered++);
    return true;
}

namespace {

// The entries of a structure of made defining words closed on `line`: the fields found since
// its first line, and the closing one, are fetched as the whole structure.
void GatherStructure(Library& library, std::int32_t fileNumber, const Definition& closer, std::int32_t line,
                     TLibIndex& closing) {
    for (auto k = library.LibraryIndex.size(); k > 0; --k) {
        TLibIndex& e = library.LibraryIndex[k - 1];
        if (e.FileIndex != fileNumber || e.Line <= closer.structureLine || e.Line >= line) break;
        e.Line = closer.structureLine;
        e.Ends = std::string(closer.word);
        e.EndLine = line;
    }
    closing.Line = closer.structureLine;
    closing.Ends = std::string(closer.word);
    closing.EndLine = line;
}

} // namespace

// The reader works on the library's own MadeDefiningWords, so what one file teaches is known in
// the files read after it.
LineIndexer::LineIndexer(Library& library, const WordTypeTable& wordTypes, std::int32_t fileNumber,
                         std::int64_t first, std::int64_t end, std::int32_t sid)
    : library_(library), wordTypes_(wordTypes), reader_(wordTypes, &library.MadeDefiningWords),
      fileNumber_(fileNumber), first_(first), next_(first < 0 ? 0 : first), end_(end), sid_(sid),
      expected_(library.IndexCount()) {}

bool LineIndexer::Step(std::int64_t lines, bool& stopRequested, Dialogs& dialogs) {
    // Indexed again or emptied between two steps, the index holds what this reading would add.
    if (!done_ && library_.IndexCount() != expected_) done_ = true;
    if (done_) return false;
    Library& library = library_;
    const WordTypeTable& wordTypes = wordTypes_;
    DefinitionReader& reader = reader_;
    const std::int64_t until = lines < end_ - next_ ? next_ + lines : end_;
    // A colon definition's end is known only once the reading reaches it; a ";" inside a string
    // or a comment, or in a word such as ";code", ends nothing.
    for (; next_ < until && !done_; ++next_) {
        const auto line = static_cast<std::int32_t>(next_);
        const std::int32_t closedBefore = reader.BodyClosedOn();
        const std::vector<Definition>& found =
            reader.Read(library.LibraryLines[static_cast<std::size_t>(next_)], line);
        // A changed closing line means that the body left open by an earlier line ended. It is
        // settled before this line's own definitions are added, since they may set open_ anew.
        if (open_ >= 0 && reader.BodyClosedOn() != closedBefore) {
            library.LibraryIndex[static_cast<std::size_t>(open_)].EndLine = reader.BodyClosedOn();
            open_ = -1;
        }
        for (std::size_t i = 0; i < found.size(); ++i) {
            const Definition& d = found[i];
            const TwordTypes& keyword = wordTypes.Entry(d.entry);
            TLibIndex entry{UpperName(std::string(d.name)),
                            d.structureLine >= 0 ? std::string(d.structureEnd) : keyword.endMarker,
                            d.structureLine >= 0 ? d.structureLine : line,
                            fileNumber_,
                            keyword.typeNumber,
                            sid_};
            const bool colon = !keyword.endMarker.empty() && keyword.endMarker.front() == ';';
            // Only the line's last colon definition can stay open past it.
            const bool last = i + 1 == found.size() ||
                              std::none_of(found.begin() + static_cast<std::ptrdiff_t>(i) + 1, found.end(),
                                           [&](const Definition& later) {
                                               const std::string& e = wordTypes.Entry(later.entry).endMarker;
                                               return !e.empty() && e.front() == ';';
                                           });
            if (colon && (!last || !reader.BodyOpen())) entry.EndLine = line;
            if (d.closesStructure) GatherStructure(library, fileNumber_, d, line, entry);
            if (!AddIndexEntry(library, std::move(entry))) {
                dialogs.ShowMessage(IndexFullMessage);
                stopRequested = true;
            } else if (colon && last && reader.BodyOpen()) {
                open_ = library.IndexCount() - 1;
            }
        }
        // A stop asked for elsewhere counts as well, but only after the line in hand; entries
        // already added stay.
        if (stopRequested) done_ = true;
    }
    if (next_ >= end_) done_ = true;
    // This step's entries are the indexer's own; without this the next call would take them for a
    // change from outside and stop.
    expected_ = library.IndexCount();
    // Defining words the file teaches may be used by files loaded before it: the library then
    // wants reading again.
    if (done_ && reader.Learnt() > 0 && first_ > 0) library.ReindexWanted = true;
    return !done_;
}

namespace {

// The definitions of lines [first, end), read afresh: one file's lines.
void IndexRange(Library& library, const WordTypeTable& wordTypes, std::int32_t fileNumber, std::int64_t first,
                std::int64_t end, std::int32_t sid, bool& stopRequested, Dialogs& dialogs) {
    LineIndexer(library, wordTypes, fileNumber, first, end, sid)
        .Step(std::numeric_limits<std::int64_t>::max(), stopRequested, dialogs);
}

} // namespace

void IndexLines(Library& library, const WordTypeTable& wordTypes, std::int32_t fileNumber,
                std::int32_t firstLine, std::int32_t sid, bool& stopRequested, Dialogs& dialogs) {
    IndexRange(library, wordTypes, fileNumber, firstLine,
               static_cast<std::int64_t>(library.LibraryLines.size()), sid, stopRequested, dialogs);
}

void ReindexLibrary(Library& library, const WordTypeTable& wordTypes, bool& stopRequested, Dialogs& dialogs) {
    library.LibraryIndex.clear();
    library.NewestByName.clear();
    library.NamesCovered = 0;
    const std::size_t files = library.LibraryFirstLines.size();
    const auto lineCount = static_cast<std::int64_t>(library.LibraryLines.size());
    auto fileEnd = [&](std::size_t f) {
        return std::min(f + 1 < files ? library.LibraryFirstLines[f + 1] : lineCount, lineCount);
    };
    library.MadeDefiningWords.clear();
    // A first pass only collects the defining words of all files, so that the second also
    // recognises their use in files before the one that teaches them. Each file gets its own
    // reader, so an unfinished body does not run into the next file.
    for (std::size_t f = 0; f < files; ++f) {
        DefinitionReader learner(wordTypes, &library.MadeDefiningWords);
        for (std::int64_t k = std::max<std::int64_t>(library.LibraryFirstLines[f], 0); k < fileEnd(f); ++k)
            learner.Read(library.LibraryLines[static_cast<std::size_t>(k)], static_cast<std::int32_t>(k));
    }
    for (std::size_t f = 0; f < files && !stopRequested; ++f) {
        const std::int32_t sid = f < library.LibrarySids.size() ? library.LibrarySids[f] : 0;
        IndexRange(library, wordTypes, static_cast<std::int32_t>(f), library.LibraryFirstLines[f], fileEnd(f),
                   sid, stopRequested, dialogs);
    }
    // Cleared last, because the indexing above may have set it again.
    library.ReindexWanted = false;
}

bool FindWord(const Library& library, const std::string& word, TSearchResult& result) {
    const std::string key = UpperName(TrimBlanks(word));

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
        // Scanned from the newest entry down, so that a redefined word gives its latest definition
        // here too.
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
        // An EndLine before the start or past the text counts as unknown; the text then runs to
        // the first line that contains the end marker anywhere, or to the end of the library when
        // none does. With a known end, 40 to 43 gives four lines.
        const bool known = entry.EndLine >= found.Line && entry.EndLine < lineCount;
        for (std::int64_t k = found.Line; k < lineCount; ++k) {
            const std::string& line = library.LibraryLines[static_cast<std::size_t>(k)];
            d.lines.push_back(line);
            if (known ? k == entry.EndLine
                      : !entry.Ends.empty() && line.find(entry.Ends) != std::string::npos)
                break;
        }
    }
    const auto file = static_cast<std::size_t>(entry.FileIndex);
    if (entry.FileIndex >= 0 && file < library.LibraryPaths.size() && file < library.LibraryFirstLines.size())
        d.origin = {library.LibraryPaths[file], found.Line - library.LibraryFirstLines[file]};
    return d;
}

// The per-file lists share one numbering and NamesCovered counts what NewestByName holds, so all
// are emptied together. TextLimit is left as it is.
void EmptyLibrary(Library& library) {
    library.LibraryLines.clear();
    library.LoadedLibraries.clear();
    library.LibraryPaths.clear();
    library.LibraryFirstLines.clear();
    library.LibrarySids.clear();
    library.MadeDefiningWords.clear();
    library.ReindexWanted = false;
    library.LibraryIndex.clear();
    library.NewestByName.clear();
    library.NamesCovered = 0;
}
