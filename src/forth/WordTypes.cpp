/*
 * Keeps the word types in two forms, a grid of text cells and a table of typed entries, and moves
 * them between memory and a text file. A load reads the column count, the row count and then the
 * cells column by column, putting each cell into the grid and the cells the table knows into its
 * entries too. SetEntry keeps upper-cased markers and the initials of the begin words in step with
 * the entries, and the lookups compare against those copies. After a user's own file has loaded,
 * words it lacks are merged into the grid from the shipped file, and the table is then rebuilt
 * from the grid's text.
 */
#include "forth/WordTypes.h"

#include "platform/AsciiText.h"

#include "platform/IniFile.h"
#include "platform/MessageLog.h"
#include "platform/SettingsFolder.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// ASCII only: the files and panes hold 8-bit text of no fixed code page.
struct Span {
    const char* data;
    std::size_t length;
};

// The result points into word and copies nothing, so it must not outlive that string. A word of
// blanks alone gives length 0, which no marker matches.
Span Trimmed(const std::string& word) {
    std::size_t b = 0, e = word.size();
    while (b < e && IsBlankOrControl(word[b]))
        ++b;
    while (e > b && IsBlankOrControl(word[e - 1]))
        --e;
    return {word.data() + b, e - b};
}

// The file's lines in turn; a line ends at CR, LF or CR LF. Counts them, so that a failure can
// say where it happened.
class LineReader {
public:
    // Only a reference is kept, so the text must outlive the reader.
    explicit LineReader(const std::string& text) : text_(text) {}
    // False at the end of the file.
    bool Next(std::string& line) {
        if (at_ >= text_.size()) return false;
        std::size_t end = text_.find_first_of("\r\n", at_);
        if (end == std::string::npos) end = text_.size();
        line.assign(text_, at_, end - at_);
        at_ = end;
        // The first test steps over the CR or LF itself, and a LF is swallowed only after a CR. So
        // "a\r\n\r\nb" gives "a", an empty line and "b", while a line end that closes the text
        // gives no further empty line.
        if (at_ < text_.size() && text_[at_++] == '\r' && at_ < text_.size() && text_[at_] == '\n') ++at_;
        ++number_;
        return true;
    }
    int Number() const { return number_; }

private:
    const std::string& text_;
    std::size_t at_ = 0;
    int number_ = 0;
};

// Quotes make an empty cell, or one with blanks at its ends, visible in a message.
std::string Shown(const std::string& cell) {
    return "\"" + cell + "\"";
}

} // namespace

void WordTypeTable::SetEntry(int n, const TwordTypes& entry) {
    auto i = static_cast<std::size_t>(n);
    // at() throws for a number outside the table before anything has changed, which is why the
    // plain indexing below needs no check of its own.
    entries_.at(i) = entry;
    std::vector<std::string>& words = upperBegin_[i];
    words.clear();
    const std::string& begin = entry.beginMarker;
    // A marker with a blank at either end leaves the list empty. Otherwise it is split at its
    // blanks, so no stored word is empty and NoteInitials can take front() of each.
    if (!begin.empty() && !IsBlankOrControl(begin.front()) && !IsBlankOrControl(begin.back())) {
        std::size_t at = 0;
        while (at < begin.size()) {
            while (at < begin.size() && IsBlankOrControl(begin[at]))
                ++at;
            std::size_t end = at;
            while (end < begin.size() && !IsBlankOrControl(begin[end]))
                ++end;
            if (end > at) words.push_back(UpperAscii(begin.substr(at, end - at)));
            at = end;
        }
    }
    upperEnd_[i] = UpperAscii(entry.endMarker);
    NoteInitials();
}

void WordTypeTable::Clear() {
    entries_.fill(TwordTypes{});
    for (auto& words : upperBegin_)
        words.clear();
    upperEnd_.fill(std::string());
    NoteInitials();
}

// Both sets are built afresh on every change, because a removed word may share its initial with
// one that stays. Entries 31 and 32 are in neither range and add nothing. A missing initial would
// make KeywordEntryOf or CommentBeginEntryOf pass over a word that the table holds.
void WordTypeTable::NoteInitials() {
    keywordInitials_.fill(false);
    commentInitials_.fill(false);
    for (int n = 0; n < WordTypeCount; ++n) {
        const bool keyword = n >= FirstKeywordEntry && n <= LastKeywordEntry;
        const bool comment = n >= FirstCommentEntry && n <= LastCommentEntry;
        for (const std::string& word : upperBegin_[static_cast<std::size_t>(n)]) {
            const auto c = static_cast<unsigned char>(word.front());
            if (keyword) keywordInitials_[c] = true;
            if (comment) commentInitials_[c] = true;
        }
    }
}

// The stored words are upper-cased already, so only the character from the text is folded. The
// whole word has to match, not just its start.
bool WordTypeTable::BeginMatches(int n, const char* word, std::size_t length) const {
    for (const std::string& marker : upperBegin_[static_cast<std::size_t>(n)]) {
        if (marker.size() != length) continue;
        std::size_t i = 0;
        while (i < length && AsciiUpper(word[i]) == marker[i])
            ++i;
        if (i == length) return true;
    }
    return false;
}

// The lowest entry wins when several list the same word. The range is not clamped here, so callers
// must pass one that lies within the table.
int WordTypeTable::BeginEntryOf(std::string_view word, int first, int last) const {
    for (int n = first; n <= last; ++n)
        if (BeginMatches(n, word.data(), word.size())) return n;
    return NoEntry;
}

// Unlike a begin marker, an end marker may stand anywhere in the word: ")" is found in "n2)". An
// entry without a begin marker never ends anything, but the test is on the raw text, so one whose
// begin marker matches nothing because of a blank at its end still has a working end marker.
bool WordTypeTable::EndMatches(int n, const char* word, std::size_t length) const {
    auto i = static_cast<std::size_t>(n);
    const std::string& marker = upperEnd_[i];
    if (entries_[i].beginMarker.empty() || marker.empty() || marker.size() > length) return false;
    for (std::size_t at = 0; at + marker.size() <= length; ++at) {
        std::size_t k = 0;
        while (k < marker.size() && AsciiUpper(word[at + k]) == marker[k])
            ++k;
        if (k == marker.size()) return true;
    }
    return false;
}

std::optional<TwordTypes> WordTypeTable::FindWordType(const std::string& word, int first, int last) const {
    Span w = Trimmed(word);
    int from = first < 0 ? 0 : first;
    int to = last >= WordTypeCount ? WordTypeCount - 1 : last;
    for (int n = from; n <= to; ++n)
        if (BeginMatches(n, w.data, w.length)) return entries_[static_cast<std::size_t>(n)];
    return std::nullopt;
}

std::optional<TwordTypes> WordTypeTable::FindKeyword(const std::string& word) const {
    return FindWordType(word, FirstKeywordEntry, LastKeywordEntry);
}

std::optional<TwordTypes> WordTypeTable::FindCommentBegin(const std::string& word) const {
    return FindWordType(word, FirstCommentEntry, LastCommentEntry);
}

std::optional<TwordTypes> WordTypeTable::FindCommentEnd(const std::string& word) const {
    Span w = Trimmed(word);
    for (int n = FirstCommentEntry; n <= LastCommentEntry; ++n)
        if (EndMatches(n, w.data, w.length)) return entries_[static_cast<std::size_t>(n)];
    return std::nullopt;
}

// Both markers of one entry are tried before the next entry, so the end marker of a lower entry
// wins over the begin marker of a higher one.
std::optional<TwordTypes> WordTypeTable::FindCommentMarker(const std::string& word) const {
    Span w = Trimmed(word);
    for (int n = FirstCommentEntry; n <= LastCommentEntry; ++n)
        if (BeginMatches(n, w.data, w.length) || EndMatches(n, w.data, w.length))
            return entries_[static_cast<std::size_t>(n)];
    return std::nullopt;
}

ColourValue ColourOfCell(const std::string& text) {
    auto n = IniFile::ParseInteger(text);
    return n ? static_cast<ColourValue>(*n) : Colours::WindowText;
}

StyleSet StyleFromName(const std::string& text) {
    std::string name = UpperAscii(text);
    if (name == "BOLD") return Styles::Bold;
    if (name == "ITALIC") return Styles::Italic;
    if (name == "UNDERLINE") return Styles::Underline;
    if (name == "UI") return Styles::Underline | Styles::Italic;
    if (name == "UB") return Styles::Underline | Styles::Bold;
    return Styles::None;
}

// With the rows set first, the columns are created at their full height.
WordTypeGrid::WordTypeGrid(int columns, int rows) {
    SetRowCount(rows);
    SetColCount(columns);
}

// New columns get rows_ empty cells, which keeps all columns equally long. A negative count is
// taken as 0.
void WordTypeGrid::SetColCount(int columns) {
    cells_.resize(static_cast<std::size_t>(columns < 0 ? 0 : columns),
                  std::vector<std::string>(static_cast<std::size_t>(rows_)));
}

void WordTypeGrid::SetRowCount(int rows) {
    // The count is held apart from the cells, so a grid without columns still knows how many rows
    // its next column needs.
    rows_ = rows < 0 ? 0 : rows;
    for (auto& column : cells_)
        column.resize(static_cast<std::size_t>(rows_));
}

// Throws std::out_of_range for a cell outside the grid. The reference is into the grid, so
// resizing the grid can leave it dangling.
const std::string& WordTypeGrid::Cell(int column, int row) const {
    return cells_.at(static_cast<std::size_t>(column)).at(static_cast<std::size_t>(row));
}

void WordTypeGrid::SetCell(int column, int row, std::string text) {
    cells_.at(static_cast<std::size_t>(column)).at(static_cast<std::size_t>(row)) = std::move(text);
}

// The headings must come first: they fill row 0, so that the number 1 lands in row 1. Numbers go
// to the next empty cell, not to the row they name; if row 3 is already filled, 3 goes into row 4.
void PutHeadingAndNumbers(WordTypeGrid& grid) {
    for (const char* heading : {"Type", "Begins", "Ends", "Style", "Colour"}) {
        for (int c = 0; c < grid.ColCount(); ++c) {
            if (grid.Cell(c, 0).empty()) {
                grid.SetCell(c, 0, heading);
                break;
            }
        }
    }
    // Without a column, asking for a cell of column 0 would throw.
    if (grid.ColCount() == 0) return;
    for (int n = 1; n <= 30; ++n) {
        for (int r = 0; r < grid.RowCount(); ++r) {
            if (grid.Cell(0, r).empty()) {
                grid.SetCell(0, r, std::to_string(n));
                break;
            }
        }
    }
}

void WriteWordTypesHelp(RichPane& pane) {
    struct Line {
        const char* text;
        StyleSet style;
    };
    const Line lines[] = {
        {"For Style use", Styles::Bold},
        {"Italic", Styles::Italic},
        {"Bold", Styles::Bold},
        {"None", Styles::None},
        {"Underline", Styles::Underline},
        {"UB", Styles::Underline | Styles::Bold},
        {"UI", Styles::Underline | Styles::Italic},
        {"For Colour use Picker", Styles::Bold},
    };
    for (const Line& l : lines)
        MessageLog(std::string(l.text) + "\r", l.style, Colours::WindowText, pane);
}

// An unreadable file's reason already names the file, so only a failure inside the text gets the
// path in front. The line number is left out when it is 0, as for an empty file.
std::string WordTypesLoad::Message(const std::string& path) const {
    if (ok) return {};
    if (missing) return WordTypesMissingMessage;
    if (unreadable) return "The word types could not be loaded.\r" + reason;
    std::string where = FileNameText(path) + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
    return "The word types could not be loaded.\r" + where + reason;
}

WordTypesLoad LoadWordTypesText(WordTypeGrid& grid, WordTypeTable& table, std::string text) {
    WordTypesLoad result;
    table.Clear();
    result.byteOrderMark = StripUtf8Bom(text);
    LineReader in(text);
    auto fail = [&](std::string reason) {
        // The line read last is the one blamed.
        result.line = in.Number();
        result.reason = std::move(reason);
        return result;
    };
    std::string line;

    if (!in.Next(line)) return fail("the file is empty");
    auto columns = IniFile::ParseInteger(line);
    if (!columns || *columns < 1 || *columns > MaxGridColumns)
        return fail("the column count " + Shown(line) + " is no number from 1 to " +
                    std::to_string(MaxGridColumns));
    grid.SetColCount(*columns);
    if (!in.Next(line)) return fail("the file ends before the row count");
    auto rows = IniFile::ParseInteger(line);
    if (!rows || *rows < 1 || *rows > MaxGridRows)
        return fail("the row count " + Shown(line) + " is no number from 1 to " +
                    std::to_string(MaxGridRows));
    // Each count may be within its own limit and the product still too large: 256 columns of 250
    // rows make exactly 64000 cells and pass, 251 rows make 64256 and are refused.
    if (static_cast<long long>(*columns) * *rows > MaxGridCells)
        return fail(std::to_string(*columns) + " columns of " + std::to_string(*rows) +
                    " rows are more than " + std::to_string(MaxGridCells) + " cells");
    grid.SetRowCount(*rows);

    for (int c = 0; c < *columns; ++c) {
        for (int r = 0; r < *rows; ++r) {
            if (!in.Next(line)) {
                // The missing cell would have been on the line after the last one read.
                result.line = in.Number() + 1;
                result.reason = "the file ends before the cell of column " + std::to_string(c) + ", row " +
                                std::to_string(r);
                return result;
            }
            grid.SetCell(c, r, line);
            // Row 0 holds headings, and "Type" there would fail as a number. Cells outside the
            // table are not parsed at all, so they may hold any text.
            if (r < 1 || c > 4 || !WordTypeTable::IsEntry(r)) continue;
            // The five cells of an entry lie a whole column apart in the file, so the entry is
            // fetched, given one more field and put back; it is complete only once column 4 has
            // been read.
            TwordTypes entry = table.Entry(r);
            switch (c) {
            case 0: {
                auto n = IniFile::ParseInteger(line);
                if (!n)
                    return fail("the Type of row " + std::to_string(r) + ", " + Shown(line) +
                                ", is no number");
                entry.typeNumber = *n;
                break;
            }
            case 1:
                entry.beginMarker = line;
                break;
            case 2:
                entry.endMarker = line;
                break;
            case 3:
                entry.style = StyleFromName(line);
                break;
            default:
                entry.colour = ColourOfCell(line);
                break;
            }
            table.SetEntry(r, entry);
        }
    }
    result.ok = true;
    return result;
}

WordTypesLoad LoadWordTypes(WordTypeGrid& grid, WordTypeTable& table, std::istream& in) {
    std::ostringstream text;
    // Inserting an empty buffer would set the failbit of the output stream, so an empty input is
    // skipped and then reported as an empty file.
    if (in.rdbuf() && in.peek() != std::istream::traits_type::eof()) text << in.rdbuf();
    return LoadWordTypesText(grid, table, text.str());
}

WordTypesLoad LoadWordTypes(WordTypeGrid& grid, WordTypeTable& table, const std::string& path) {
    WholeFileRead file = ReadWholeFile(path);
    if (!file.Ok()) {
        // The old types are dropped here too, as in any other failed load, while the grid keeps
        // its cells.
        table.Clear();
        WordTypesLoad result;
        result.missing = file.status == WholeFileRead::Status::Missing;
        result.unreadable = !result.missing;
        result.reason = file.error;
        return result;
    }
    return LoadWordTypesText(grid, table, std::move(file.data));
}

std::string WordTypesText(const WordTypeGrid& grid, bool byteOrderMark) {
    std::string out = (byteOrderMark ? std::string(Utf8Bom) : std::string()) +
                      std::to_string(grid.ColCount()) + "\r\n" + std::to_string(grid.RowCount()) + "\r\n";
    for (int c = 0; c < grid.ColCount(); ++c) {
        for (int r = 0; r < grid.RowCount(); ++r) {
            // CR and LF are replaced one by one, so a CR LF inside a cell becomes two blanks.
            for (char ch : grid.Cell(c, r))
                out += (ch == '\r' || ch == '\n') ? ' ' : ch;
            out += "\r\n";
        }
    }
    return out;
}

void SaveWordTypes(const WordTypeGrid& grid, const std::string& path, bool byteOrderMark) {
    if (auto error = WriteWholeFile(path, WordTypesText(grid, byteOrderMark)))
        throw WordTypesWriteError(*error);
}

// With no settings copy, load and shipped are the same path, which tells LoadWordTypesWithDefaults
// that there is nothing to merge. With neither file there, load is the settings path, and loading
// it reports the file as missing.
WordTypesFiles FindWordTypesFiles(const std::string& settingsCopy, const std::string& programFolder) {
    std::error_code ec;
    auto shipped = FindShippedFile(programFolder, SettingsFiles::WordTypes);
    const std::string own = shipped ? *shipped : std::string();
    if (fs::exists(settingsCopy, ec)) return {settingsCopy, settingsCopy, own};
    return {shipped ? *shipped : settingsCopy, settingsCopy, own};
}

namespace {

constexpr int BeginsColumn = 1, EndsColumn = 2;

// A "Begins" cell's words, upper-cased, as the lookups take them.
std::vector<std::string> MarkerWords(const std::string& cell) {
    std::vector<std::string> words;
    std::istringstream in(cell);
    for (std::string w; in >> w;)
        words.push_back(UpperAscii(w));
    return words;
}

bool Holds(const std::vector<std::string>& words, const std::string& word) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

} // namespace

std::vector<int> AddShippedDefaults(WordTypeGrid& grid, const WordTypeGrid& shipped) {
    std::vector<int> defaulted;
    if (grid.ColCount() < 5 || shipped.ColCount() < 5) return defaulted;
    // A row past the grid's end counts as blank, so it can be chosen and the grid then grown to
    // it. The row test has to come first, as Cell throws there.
    auto blank = [&grid](int r) {
        return r >= grid.RowCount() || TrimBlanks(grid.Cell(BeginsColumn, r)).empty();
    };
    // Puts the words of begins into grid row r, with the look of shipped row from. For row 30 of a
    // 30-row grid, whose last row is 29, the grid first grows to 31 rows and the new row gets the
    // Type 30.
    auto take = [&grid, &shipped, &defaulted, &blank](int r, int from, const std::string& begins) {
        if (r >= grid.RowCount()) {
            const int had = grid.RowCount();
            grid.SetRowCount(r + 1);
            for (int n = had; n <= r; ++n) // a row without a Type would end the table there
                grid.SetCell(0, n, std::to_string(n));
        }
        // Only the Begins cell decides, so Ends, Style and Colour left in a row without words are
        // replaced. A row that has words keeps its own look, and the added words take it on.
        if (blank(r)) {
            for (int c = EndsColumn; c <= 4; ++c)
                grid.SetCell(c, r, shipped.Cell(c, from));
            grid.SetCell(BeginsColumn, r, begins);
        } else {
            grid.SetCell(BeginsColumn, r, grid.Cell(BeginsColumn, r) + " " + begins);
        }
        if (std::find(defaulted.begin(), defaulted.end(), r) == defaulted.end()) defaulted.push_back(r);
    };
    // Rows 31 and up are never merged, and a shorter shipped grid ends the loop earlier.
    const int lastRow = std::min(LastCommentEntry, shipped.RowCount() - 1);
    for (int n = 1; n <= lastRow; ++n) {
        const std::string& shippedBegins = shipped.Cell(BeginsColumn, n);
        // Gathered anew for each shipped row, since the rows before it may have added words; a
        // word listed in two shipped rows is thus added for the first one only.
        std::vector<std::string> known;
        for (int r = 1; r <= LastCommentEntry && r < grid.RowCount(); ++r)
            for (std::string& w : MarkerWords(grid.Cell(BeginsColumn, r)))
                known.push_back(std::move(w));
        std::string missing;
        std::istringstream in(shippedBegins);
        for (std::string w; in >> w;)
            if (!Holds(known, UpperAscii(w))) missing += (missing.empty() ? "" : " ") + w;
        if (missing.empty()) continue;
        const std::vector<std::string> shippedWords = MarkerWords(shippedBegins);
        const std::vector<std::string> own =
            n < grid.RowCount() ? MarkerWords(grid.Cell(BeginsColumn, n)) : std::vector<std::string>{};
        // With the same Ends, a row holding "FIELD:" is an older state of the shipped "field:
        // cfield:" and becomes "FIELD: cfield:". Had the user changed its Ends or added a word of
        // their own, "cfield:" would go to a blank row instead. Words are compared upper-cased,
        // Ends exactly.
        const bool olderState =
            !own.empty() && grid.Cell(EndsColumn, n) == shipped.Cell(EndsColumn, n) &&
            std::all_of(own.begin(), own.end(), [&](const std::string& w) { return Holds(shippedWords, w); });
        if (own.empty() || olderState) {
            take(n, n, missing);
            continue;
        }
        // Lookups go by entry range, so a keyword has to stay within rows 1 to 19 and a comment
        // within 20 to 30. Row 0 is left out as the heading. When no row of the kind is blank, the
        // words are not added.
        const int first = n <= LastKeywordEntry ? 1 : FirstCommentEntry;
        const int last = n <= LastKeywordEntry ? LastKeywordEntry : LastCommentEntry;
        for (int r = first; r <= last; ++r)
            if (blank(r)) {
                take(r, n, missing);
                break;
            }
    }
    // Rows were noted in the order of the shipped rows, and a word sent to a blank row can break
    // the numeric order.
    std::sort(defaulted.begin(), defaulted.end());
    return defaulted;
}

WordTypesLoad LoadWordTypesWithDefaults(WordTypeGrid& grid, WordTypeTable& table, const WordTypesFiles& files,
                                        std::vector<int>* defaulted) {
    WordTypesLoad load = LoadWordTypes(grid, table, files.load);
    // After a failed load the grid may be partial, and merging would fill rows the file does have
    // further on.
    if (!load.ok || files.shipped.empty() || files.shipped == files.load) return load;
    WordTypeGrid shipped;
    // A load empties the table it is given, so the shipped file gets one of its own and the user's
    // entries stay.
    WordTypeTable unused;
    // A shipped file that does not load leaves the user's types as they were read.
    if (!LoadWordTypes(shipped, unused, files.shipped).ok) return load;
    std::vector<int> rows = AddShippedDefaults(grid, shipped);
    if (rows.empty()) return load;
    WordTypeGrid read;
    // The merged grid goes through its file form so that the table's entries are parsed just as
    // from a file. The cells read back go to a grid that is dropped. The returned load is still
    // that of the user's file, with its byte-order mark flag for a later save.
    LoadWordTypesText(read, table, WordTypesText(grid));
    // Set only when rows took defaults; on every earlier return the caller's vector keeps what it
    // held.
    if (defaulted) *defaulted = std::move(rows);
    return load;
}
