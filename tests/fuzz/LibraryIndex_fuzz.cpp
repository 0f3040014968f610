// Any library text indexes within the capacity; every name is found at the entry the
// newest-first scan finds; every definition loads within LibraryLines; directive parsing of
// every line either gives a value or a ConversionError.
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"
#include "library/LibraryIndex.h"
#include "platform/Dialogs.h"
#include "transfer/Directives.h"
#include "transfer/SendState.h"
#include "transfer/TransferSettings.h"

#include <cstdint>
#include <cstdlib>

namespace {

// Lets indexing run with nobody to answer: a message is dropped and a question gets no, so a full
// index or a cancel cannot block the run.
struct NoDialogs : Dialogs {
    void ShowMessage(const std::string&) override {}
    bool AskYesNo(const std::string&) override { return false; }
};

// The slow reference for FindWord: it walks from the newest entry down and returns the first exact
// match, or -1. It neither trims nor folds case, so the name must already be in the form the index
// stores.
std::int32_t Scan(const Library& library, const std::string& name) {
    for (std::int32_t i = library.IndexCount() - 1; i >= 0; --i)
        if (library.LibraryIndex[static_cast<std::size_t>(i)].Name == name) return i;
    return -1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Library library;
    std::size_t start = 0;
    // The index runs one past the last character so that the end of the text closes a line as a
    // newline does: "a\nb" gives "a" and "b", "a\n" gives "a" and an empty line, and empty input
    // gives one empty line.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '\n') continue;
        library.LibraryLines.push_back(text.substr(start, i - start));
        start = i + 1;
    }
    // Two files, because the calls below index under file numbers 0 and 1.
    library.LoadedLibraries = {"a+1", "b+2"};

    WordTypeTable table;
    table.SetEntry(1, {1, ":", ";", 0, 0});
    table.SetEntry(2, {2, "variable", "#13", 0, 0});
    table.SetEntry(3, {3, "code", "", 0, 0});
    table.SetEntry(20, {20, "(", ")", 0, 0});
    table.SetEntry(21, {21, "\\", "#13", 0, 0});
    bool stop = false;
    NoDialogs dialogs;
    const auto half = static_cast<std::int32_t>(library.LibraryLines.size() / 2);
    IndexLines(library, table, 0, 0, 1, stop, dialogs);
    IndexLines(library, table, 1, half, 2, stop, dialogs); // the second half twice, as a reload
    if (library.IndexCount() > IndexCapacity) std::abort();

    for (const TLibIndex& e : library.LibraryIndex) {
        TSearchResult r;
        // Where a name occurs twice, r names the newer entry rather than e, so it is compared with
        // the scan and not with the loop's position.
        if (!FindWord(library, e.Name, r)) std::abort();
        if (r.Entry != Scan(library, e.Name)) std::abort();
        SendState send;
        LoadDefinition(library, r, send);
        // A definition holds at least the line it starts on, even when its end marker is never
        // met.
        if (send.SendEnd < 1 ||
            static_cast<std::size_t>(r.Line) + send.SendLines.size() > library.LibraryLines.size())
            std::abort();
    }

    for (const std::string& line : library.LibraryLines) {
        DirectiveKeyword(line);
        if (QuotedText(line, '"').size() > line.size()) std::abort();
        // ConversionError is the one exception allowed here; another type would leave the target
        // and end the run.
        try {
            SidOption(line);
        } catch (const ConversionError&) {
        }
        try {
            DelayOption(line);
        } catch (const ConversionError&) {
        }
    }
    return 0;
}
