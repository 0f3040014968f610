#pragma once
#include "terminal/PaneBatch.h"

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

class QPlainTextEdit;
class QSyntaxHighlighter;
class QTextBlock;

// The terminal pane's document as the program's text sees it. Control codes it does not act on
// stay in it as they came and show as the boxes a font has for them. Two things differ on screen:
// - ACK (6) and ENQ (5) are held as a tick and a cross, coloured quietly, instead of the boxes
//   a font shows for control codes; they are still one character each.
// - A paragraph is laid out whole after every change, so a board that never sends a line end
//   would have the pane lay out the whole screenful again on every update. Long paragraphs are
//   therefore held as several of about ParagraphCap characters, each ending where one of its
//   rows ends as the pane wraps it, joined by soft breaks that are no characters of the text.
// Lengths and texts given out here count and hold the program's characters only.
class TermScreen : public QObject {
public:
    explicit TermScreen(QPlainTextEdit& pane);
    ~TermScreen() override;

    std::size_t Length();
    std::string Text();
    // Makes the change and leaves the pane's caret at the end.
    void Apply(const PaneBatch::Change& change);
    // The marks take their colours from the pane's; call after changing its palette.
    void Recolour();
    // The rows on display (a long line wraps to several), one row's text, the caret's row. A
    // paragraph the pane has not laid out yet counts as one row until it is.
    int RowCount() const;
    std::string Row(int index) const;
    int CaretRow() const;
    // Rows by a position in the document's text: the row holding it, where a row starts, a row's
    // text.
    int RowOf(int position) const;
    int RowStart(int index) const;
    std::string RowAt(int position) const;

    // The pane keeps this many lines (paragraphs, long lines counting in parts), and no more
    // characters than that many lines of ScrollbackLineChars; the oldest go in blocks. When they go while
    // `logOn` says a session log is written, the first line says where they are.
    void SetScrollback(std::size_t lines) { scrollback_ = lines; }
    std::size_t Scrollback() const { return scrollback_; }
    std::function<bool()> logOn;
    // Whether the user has scrolled back from the newest output, or selected text (a match the
    // find bar went to is selected): new text then leaves the caret and the view alone.
    bool ReadingBack() const;
    // The view was moved for the user (a search went to a match): away from the newest output it
    // stays where it was put, as after a scroll of the user's own.
    void ViewMoved();
    // Back to the newest output, the caret at the end (a key typed to the board).
    void FollowOutput();
    static const QString TrimNote;
    static const QString GapNote;

    // The selected text with the soft breaks left out, as a copy or a drag gives it.
    static QString SelectedText(const QTextCursor& selection);
    static QString ToPane(const std::string& text);
    static std::string FromPane(const QString& text);

    static constexpr int ParagraphCap = 1000;
    // The user state of a paragraph that continues the one before it.
    static constexpr int ContinuedState = 1;
    static constexpr char16_t AckMark = u'\u2713';
    static constexpr char16_t EnqMark = u'\u2717';

private:
    bool IsSoft(const QTextBlock& b) const;
    // Where the last row of a paragraph of this text starts as the pane wraps it (0: one row).
    int LastRowStart(const QString& text) const;
    void Append(const std::string& text);
    void KeepGlyphsInView();
    int ViewRows() const; // about as many rows as the view shows
    void Trim();
    void Note();
    bool Noted() const;

    QPlainTextEdit& pane_;
    std::unique_ptr<QSyntaxHighlighter> marks_;
    QTextCursor glyphsFrom_, glyphsTo_; // the first and last block that may keep their glyphs
    std::size_t softBreaks_ = 0;
    bool countKnown_ = true;
    bool ownEdit_ = false;
    bool userScrolled_ = false; // a scroll action of the user's is under way
    bool readingBack_ = false;
    std::size_t scrollback_ = 100000;
};
