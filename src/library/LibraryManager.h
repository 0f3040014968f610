#pragma once
#include "forth/WordTypes.h"
#include "library/LibraryIndex.h"
#include "library/LibraryWordList.h"
#include "platform/Dialogs.h"
#include "platform/RichPane.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The library manager apart from its window: the word list and what the three panes show. The
// index-of-words pane lists the initials, the word pane the words of one initial, the
// definition pane a definition with the comment lines above it.
class LibraryManager {
public:
    LibraryManager(const Library& library, const WordTypeTable& wordTypes, Dialogs& dialogs, RichPane& top,
                   RichPane& left, RichPane& right);

    // RefreshLibraryManager: the word list from the index, the initials in the top pane.
    void Refresh();
    // The first activation refreshes; later ones leave the panes alone.
    void Activated();
    // The words whose first character is c, each in its word type's look; c of any other
    // length lists nothing.
    void ShowWordsFor(const std::string& c);
    // A click (or Enter) at position p of the index-of-words pane: the characters either side,
    // trimmed, as the initial.
    void IndexPaneChosen(int p);
    // A click (or Enter) at position p of the word pane: that line's word.
    void WordPaneChosen(int p);
    // Shows the word's comment block and definition. Outside a send the definition is also
    // kept for the next Send; during one nothing is kept, and the next Send looks the word up.
    // False when the word is not in the library ("Cant find " and the text).
    bool ShowDefinition(const std::string& word);
    // Send, once the automation command has gone: the definition kept and not sent yet, else
    // the word last shown looked up afresh; nothing when it is not there ("Cant find " shown).
    std::optional<DefinitionText> LoadForSend();
    // Whether a send runs now; a click then loads nothing into it.
    std::function<bool()> sendRunning;
    // The library was emptied: the panes and the word list follow.
    void LibraryCleared();

    const LibraryWordList& WordList() const { return words_; }
    bool IsLibraryWord(const std::string& word, std::int32_t& wordType) const {
        return words_.IsLibraryWord(word, wordType);
    }

    std::string LastShownWord;
    bool RefreshNeeded = true;
    // The library of the definition on view, for the window's label; NoLibraryCaption once the
    // library has been emptied.
    std::function<void(const std::string&)> onLibraryShown;

private:
    const Library& library_;
    const WordTypeTable& wordTypes_;
    Dialogs& dialogs_;
    RichPane& top_;
    RichPane& left_;
    RichPane& right_;
    LibraryWordList words_;
    std::optional<DefinitionText> kept_; // shown outside a send, not sent yet
};

inline const char* const CantFindMessage = "Cant find ";
inline const char* const NoLibraryCaption = "Library"; // the label before any definition is shown
