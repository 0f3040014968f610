#pragma once
#include "platform/AsciiText.h"
#include "platform/Colour.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

class RichPane;

// One word type: a marker word, the text that ends its construct ("#13" for the end of the
// line) and the look of the construct.
struct TwordTypes {
    std::int32_t typeNumber = 0;
    std::string beginMarker;
    std::string endMarker;
    StyleSet style = Styles::None;
    ColourValue colour = 0;
    bool operator==(const TwordTypes&) const = default;
};

constexpr int WordTypeCount = 33; // entries 0 to 32; entry 0 is the heading row's and stays empty
constexpr int FirstKeywordEntry = 0;
constexpr int LastKeywordEntry = 19;
constexpr int FirstCommentEntry = 20;
constexpr int LastCommentEntry = 30;
inline const char* const EndOfLineMarker = "#13";

// The program's one table of word types. The lookups run for every word the editor colours,
// so the markers are kept upper-cased beside the entries and a lookup allocates nothing until
// it copies the entry it found. A begin marker may list several words separated by blanks
// ("field: cfield:"), each of which the entry matches; one with a blank at either end matches
// nothing, as words are trimmed.
class WordTypeTable {
public:
    static constexpr bool IsEntry(int n) { return n >= 0 && n < WordTypeCount; }
    static constexpr int NoEntry = -1;

    const TwordTypes& Entry(int n) const { return entries_.at(static_cast<std::size_t>(n)); }
    void SetEntry(int n, const TwordTypes& entry);
    void Clear();

    // first and last are clamped to the table; none is tried when first > last.
    std::optional<TwordTypes> FindWordType(const std::string& word, int first, int last) const;
    std::optional<TwordTypes> FindKeyword(const std::string& word) const;
    std::optional<TwordTypes> FindCommentBegin(const std::string& word) const;
    std::optional<TwordTypes> FindCommentEnd(const std::string& word) const;
    std::optional<TwordTypes> FindCommentMarker(const std::string& word) const;

    // The same lookups for a word already cut out of a line (not trimmed again), giving the
    // entry's number or NoEntry, for readers that look at every word of a library.
    int KeywordEntryOf(std::string_view word) const {
        if (word.empty() || !keywordInitials_[static_cast<unsigned char>(AsciiUpper(word.front()))])
            return NoEntry;
        return BeginEntryOf(word, FirstKeywordEntry, LastKeywordEntry);
    }
    int CommentBeginEntryOf(std::string_view word) const {
        if (word.empty() || !commentInitials_[static_cast<unsigned char>(AsciiUpper(word.front()))])
            return NoEntry;
        return BeginEntryOf(word, FirstCommentEntry, LastCommentEntry);
    }
    // Whether the word holds entry n's end marker, compared upper-cased; an empty marker never.
    bool HoldsEndMarker(int n, std::string_view word) const {
        return EndMatches(n, word.data(), word.size());
    }
    // Entry n's end marker upper-cased.
    const std::string& UpperEnd(int n) const { return upperEnd_.at(static_cast<std::size_t>(n)); }

private:
    int BeginEntryOf(std::string_view word, int first, int last) const;
    bool BeginMatches(int n, const char* word, std::size_t length) const;
    bool EndMatches(int n, const char* word, std::size_t length) const;

    std::array<TwordTypes, WordTypeCount> entries_{};
    std::array<std::vector<std::string>, WordTypeCount> upperBegin_{}; // the begin marker's words
    std::array<std::string, WordTypeCount> upperEnd_{};
    // The first characters, upper-cased, of the keyword and comment entries' begin words: most
    // words of a library begin with none of them and are passed over at once.
    std::array<bool, 256> keywordInitials_{};
    std::array<bool, 256> commentInitials_{};
    void NoteInitials();
};

// A "Colour" cell's value: a signed decimal number, else the window-text colour.
ColourValue ColourOfCell(const std::string& text);

// Style names of the file, compared upper-cased and untrimmed; any other text gives no style.
StyleSet StyleFromName(const std::string& text);

// The word-types window's grid as plain text cells, column by column; row 0 is the heading.
class WordTypeGrid {
public:
    static constexpr int DefaultColumns = 5;
    static constexpr int DefaultRows = 30;

    WordTypeGrid() : WordTypeGrid(DefaultColumns, DefaultRows) {}
    WordTypeGrid(int columns, int rows);

    int ColCount() const { return static_cast<int>(cells_.size()); }
    int RowCount() const { return rows_; }
    // Growing adds empty cells; shrinking drops the cells beyond the new count.
    void SetColCount(int columns);
    void SetRowCount(int rows);

    const std::string& Cell(int column, int row) const;
    void SetCell(int column, int row, std::string text);

    bool operator==(const WordTypeGrid&) const = default;

private:
    std::vector<std::vector<std::string>> cells_; // cells_[column][row]
    int rows_ = 0;
};

// Counts beyond these are taken for a damaged file: they would only exhaust memory.
constexpr int MaxGridColumns = 256;
constexpr int MaxGridRows = 1000;
constexpr int MaxGridCells = 64000;

inline const char* const WordTypesMissingMessage =
    "KPwordTypes.txt file missing. This needs to go in the\rApplication directory";

// Heading in the first empty cells of row 0, numbers 1 to 30 in the first empty cells of
// column 0 (on the fresh 30-row grid "30" finds no room).
void PutHeadingAndNumbers(WordTypeGrid& grid);

// The eight styled lines of the window's help pane.
void WriteWordTypesHelp(RichPane& pane);

// How a load went: where it stopped and why, so that the user is told, and so that a save does
// not silently put a partial grid over a file that was only read in part.
struct WordTypesLoad {
    bool ok = false;
    bool missing = false;       // no file of that name at all
    int line = 0;               // the file's line (from 1) where the load stopped; 0 for none
    std::string reason;         // what failed, when not ok
    bool unreadable = false;    // the file itself could not be read; the reason names it
    bool byteOrderMark = false; // the file began with one; a save puts it back
    explicit operator bool() const { return ok; }
    // The text to show: the missing-file message, or "path:line: reason" below a heading.
    std::string Message(const std::string& path) const;
};

// Reads the file into the grid and the table, which is emptied first. Any failure (no file,
// something other than a regular file, more than MaxWholeFileSize, a count or a "Type" cell that
// is no number, counts beyond the limits above, the file ending before its last cell) stops the
// load where it happened; what was read stays. A leading UTF-8 byte-order mark is skipped.
// Rows beyond 32 and columns beyond the fifth go into the grid only.
WordTypesLoad LoadWordTypes(WordTypeGrid& grid, WordTypeTable& table, const std::string& path);
WordTypesLoad LoadWordTypes(WordTypeGrid& grid, WordTypeTable& table, std::istream& in);
WordTypesLoad LoadWordTypesText(WordTypeGrid& grid, WordTypeTable& table, std::string text);

// The file's text for a grid, CR LF after every line. A line break inside a cell would shift
// every later cell of the file, so it is written as a blank.
std::string WordTypesText(const WordTypeGrid& grid, bool byteOrderMark = false);

class WordTypesWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes through a temporary file renamed over the old one, so a failure leaves the old file
// whole. Throws WordTypesWriteError, naming the file.
void SaveWordTypes(const WordTypeGrid& grid, const std::string& path, bool byteOrderMark = false);

// Where the word types are read from and saved to: the settings folder's copy when it exists,
// else the copy shipped with the program; saving always goes to the settings folder. `shipped`
// is the program's own copy (empty when there is none).
struct WordTypesFiles {
    std::string load;
    std::string save;
    std::string shipped = {};
};
WordTypesFiles FindWordTypesFiles(const std::string& settingsCopy, const std::string& programFolder);

// A user's own file, saved by a program that shipped fewer definers, lacks the words shipped
// since: the shipped rows are its defaults, and the user's rows win. Each shipped word (of rows 1
// to 30) that no row of the grid holds goes, with its row's Ends, Style and Colour, into the
// grid's row of the same number when that row is blank, or added to it when that row is an older
// state of the same row (its words all the shipped row's, the same Ends), else into the first
// blank row of the same kind (keyword or comment); a grid with fewer rows grows. So a word the
// user wants no definer can stay out: a row of its own with an empty Ends keeps it a mere style.
// Gives the rows that took defaults, in order.
std::vector<int> AddShippedDefaults(WordTypeGrid& grid, const WordTypeGrid& shipped);

// The word types as the program uses them: files.load, and when that is the user's own copy and
// loads whole, the shipped file's rows it lacks as defaults (AddShippedDefaults), in the grid
// and the table. Nothing is written. `defaulted`, when given, receives the rows that took them.
WordTypesLoad LoadWordTypesWithDefaults(WordTypeGrid& grid, WordTypeTable& table, const WordTypesFiles& files,
                                        std::vector<int>* defaulted = nullptr);
