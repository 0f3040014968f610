/*
 * Turns the library index into three linked panes: Refresh builds the sorted word list and shows
 * its initials, a choice there lists the words of that initial, and a choice among those shows a
 * definition. ShowWordsFor reads the list Refresh built, whereas ShowDefinition asks the index
 * itself. ShowDefinition and LoadForSend share kept_, which hands the definition on view to the
 * next send, and LastShownWord, which is looked up when nothing is kept.
 */
#include "library/LibraryManager.h"
#include "platform/AsciiText.h"

namespace {

// Neighbouring runs of one look become one, so a pane of thousands of words of a few types
// takes a few inserts.
void AddRun(std::vector<StyledRun>& runs, std::string text, StyleSet style, ColourValue colour) {
    if (!runs.empty() && runs.back().style == style && runs.back().colour == colour) {
        runs.back().text += text;
        return;
    }
    runs.push_back({std::move(text), style, colour});
}

} // namespace

LibraryManager::LibraryManager(const Library& library, const WordTypeTable& wordTypes, Dialogs& dialogs,
                               RichPane& top, RichPane& left, RichPane& right)
    : library_(library), wordTypes_(wordTypes), dialogs_(dialogs), top_(top), left_(left), right_(right) {}

void LibraryManager::Refresh() {
    if (library_.IndexCount() == 0) {
        top_.Clear();
        left_.Clear();
        right_.Clear();
        words_.Clear(); // an empty index has no words for the colouring either
        return;
    }
    BuildWordList(library_, words_);
    std::vector<StyledRun> runs;
    for (char c : Initials(words_)) {
        runs.push_back({std::string(1, c), Styles::Bold, Colours::Blue});
        runs.push_back({"  ", Styles::None, Colours::Blue});
    }
    top_.SetCaret(0);
    top_.Clear();
    top_.AppendRuns(runs);
    top_.Focus();
}

void LibraryManager::Activated() {
    // RefreshNeeded is public, so setting it again makes the next activation rebuild the list.
    if (!RefreshNeeded) return;
    Refresh();
    RefreshNeeded = false;
}

void LibraryManager::ShowWordsFor(const std::string& c) {
    left_.Clear();
    if (c.size() != 1) return;
    std::vector<StyledRun> runs;
    auto [first, last] = words_.LinesStartingWith(c[0]);
    const std::vector<std::string>& lines = words_.Lines();
    for (std::size_t i = first; i < last; ++i) {
        const std::string& line = lines[i];
        // The range ignores case but the initial was chosen as written, so lines in the other case
        // are dropped.
        if (line[0] != c[0]) continue;
        std::int32_t n = TypePart(line);
        StyleSet style = Styles::None;
        ColourValue colour = Colours::WindowText;
        if (WordTypeTable::IsEntry(n)) {
            style = wordTypes_.Entry(n).style;
            colour = wordTypes_.Entry(n).colour;
        }
        AddRun(runs, WordPart(line) + "\r\n", style, colour);
    }
    left_.AppendRuns(runs);
}

void LibraryManager::IndexPaneChosen(int p) {
    const std::string text = top_.Text();
    const int length = static_cast<int>(text.size());
    // Refresh puts two blanks after each initial, so two neighbouring characters never hold two
    // initials. In "A  D  " position 3 takes " D" and position 4 takes "D ", both giving D, while
    // position 2 takes two blanks and lists nothing.
    std::string around;
    if (p <= 0)
        around = text.substr(0, 2);
    else if (p >= length)
        around = length > 0 ? text.substr(static_cast<std::size_t>(length - 1)) : std::string();
    else
        around = text.substr(static_cast<std::size_t>(p - 1), 2);
    ShowWordsFor(TrimBlanks(around));
}

void LibraryManager::WordPaneChosen(int p) {
    ShowDefinition(LineAtPosition(left_.Text(), p));
}

bool LibraryManager::ShowDefinition(const std::string& word) {
    LastShownWord = word;
    TSearchResult found;
    if (!FindWord(library_, LastShownWord, found)) {
        dialogs_.ShowMessage(CantFindMessage + LastShownWord);
        return false;
    }
    DefinitionText definition = DefinitionOf(library_, found);
    // Copied because definition may be moved into kept_ below, and the pane is still to be filled
    // from these lines.
    const std::vector<std::string> lines = definition.lines;
    if (sendRunning && sendRunning())
        kept_.reset(); // the running send is left alone; the next Send looks the word up
    else
        kept_ = std::move(definition);

    right_.Clear();
    if (onLibraryShown) onLibraryShown(found.Library);
    std::vector<StyledRun> runs;
    for (const std::string& line : CommentBlock(library_.LibraryLines.Lines(), found.Line, wordTypes_))
        runs.push_back({line + "\r\n", Styles::None, Colours::Blue});
    for (const std::string& line : lines)
        runs.push_back({line + "\r", Styles::None, Colours::WindowText});
    right_.AppendRuns(runs);
    return true;
}

std::optional<DefinitionText> LibraryManager::LoadForSend() {
    std::optional<DefinitionText> out;
    // The swap empties kept_, so a shown definition is handed out once; a second send looks the
    // word up again and gets what the index holds by then.
    out.swap(kept_);
    if (out) return out;
    TSearchResult found;
    if (!FindWord(library_, LastShownWord, found)) {
        dialogs_.ShowMessage(CantFindMessage + LastShownWord);
        return std::nullopt;
    }
    return DefinitionOf(library_, found);
}

void LibraryManager::LibraryCleared() {
    left_.Clear();
    right_.Clear();
    top_.Clear();
    words_.Clear();
    // The library the label named is gone with the definition.
    if (onLibraryShown) onLibraryShown(NoLibraryCaption);
}
