#pragma once
#include "editor/TextFile.h"

#include <QMetaObject>
#include <QString>
#include <array>
#include <string>
#include <utility>
#include <vector>

class QPlainTextEdit;
class QTextBlock;
class QTextCursor;

// A file's text in the editor's pane, and back to the file's bytes: each line keeps its own line
// end (an edited or new one takes the file's most common), its encoding and byte-order mark,
// and characters that the document would take for breaks.
//
// The document lays a paragraph out whole at every key, which for a line of megabytes takes
// seconds; such a line is held as pieces, paragraphs that each but the last end in a marker
// character the file does not hold. The marker and the break after it are no part of the text:
// saving, sending, copying and the line and column numbers join the pieces again, and the caret
// never stands between a marker and its break, so that no key removes one without the other.
class SourceText {
public:
    // Lines longer than this are held as pieces of this length.
    static constexpr int LongLine = 100000;
    static constexpr int PieceLength = 4000;

    explicit SourceText(QPlainTextEdit& pane);
    ~SourceText();
    SourceText(const SourceText&) = delete;
    SourceText& operator=(const SourceText&) = delete;

    // Replaces the pane's text with the file's, as a text just read: nothing to undo, unchanged.
    void Show(const TextFileLines& content);
    // An empty text that will end its lines as the platform does.
    void Clear();
    // The text is to be a new file: it ends its lines as the platform does.
    void ForgetFormat() { format_ = TextFileFormat{}; }

    // Text beyond Latin-1 in a Latin-1 file can only be kept as UTF-8.
    bool SavesAsUtf8() const;
    // The lines in the bytes they are saved as.
    std::vector<std::string> Lines() const { return LinesAs(SavesAsUtf8()); }
    // The whole text as it is saved; the format it is saved in goes to `used`.
    std::string FileBytes(TextFileFormat& used) const;
    // The bytes written in this format are now the file's.
    void Saved(const TextFileFormat& format) { format_ = format; }
    const TextFileFormat& Format() const { return format_; }

    // Lines and columns of the text, 0-based, whatever pieces hold them.
    int LineOf(const QTextBlock& block) const;
    int ColumnOf(const QTextCursor& cursor) const;
    int LineCount() const; // the empty paragraph after a final line end is no line
    QTextBlock FirstBlockOf(int line) const;
    QTextBlock LastBlockOf(const QTextBlock& block) const;
    // 1-based number of the first line longer than LongLine, or 0.
    int FirstLongLine() const;
    // Whether the paragraph is a piece of a long line.
    bool IsPiece(const QTextBlock& block) const;
    // Whether the paragraph is shown without colouring: a long line or a piece of one.
    bool ShownPlain(const QTextBlock& block) const;
    // The text between two positions of the document as the file holds it.
    QString TextBetween(int from, int to) const;
    // The next match of `what` (any case) after the cursor, or before it, found in the lines as
    // the file holds them: a match may span the place where two pieces meet. Null when none.
    QTextCursor Find(const QString& what, const QTextCursor& from, bool backwards) const;
    // The text a paste or a drop puts in: a line longer than LongLine in pieces, as a read one
    // is, since laying it out whole would take seconds; null when the text goes in as it is.
    QString PiecesToInsert(const QString& pasted);
    // Backspace at a piece's start and Delete at a piece's end move the caret so that the key
    // takes the character next to it; true when it moved.
    bool StepOverMarker(int key);

    // The file's own characters that the document would take for breaks, each with the
    // character that stands for it in the pane; 0 where none is needed.
    using StandIns = std::array<std::pair<char16_t, char16_t>, 3>;

private:
    std::vector<std::string> LinesAs(bool utf8) const;
    // Appends the line, in pieces when it is long (each -1 in `states`); its last piece.
    QStringView AppendInPieces(QString& all, QStringView line, std::vector<int>* states) const;
    bool EndsInMarker(const QTextBlock& block) const;
    // Keeps the caret off the place between a marker and its break.
    void KeepCaretOffMarkers();
    QString WithoutMarkers(QString text) const;

    QPlainTextEdit& pane_;
    TextFileFormat format_;
    StandIns standIns_{};
    char16_t marker_ = 0; // 0 while no line is held as pieces
    int lastCaret_ = 0;
    bool adjusting_ = false;
    std::array<QMetaObject::Connection, 2> connections_;
    // Numbers of the paragraphs that end in a marker, after a -1; counted again when empty.
    const std::vector<int>& Pieces() const;
    mutable std::vector<int> pieces_;
    mutable int piecesCounted_ = -1; // the paragraph count they were counted at
};
