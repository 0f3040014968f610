#include "terminal/ui/TermScreen.h"

#include "platform/qt/FastTextPane.h"
#include "terminal/Scrollback.h"

#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <utility>

namespace {

constexpr int SoftState = TermScreen::ContinuedState;

// Tab, line and form feed and CR are laid out as space or nothing; the other C0 and C1 control
// codes and DEL are drawn as a box.
constexpr bool ShownAsBox(char16_t u) {
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\f' && u != u'\r') || (u >= 0x7f && u < 0xa0);
}

// Where the run of codes drawn as boxes that starts at `i` ends.
int BoxRunEnd(const QString& text, int i) {
    while (i < text.size() && ShownAsBox(text[i].unicode()))
        ++i;
    return i;
}

// Colours the marks; layout formats leave the document's own text and formats alone.
class MarkHighlighter : public QSyntaxHighlighter {
public:
    explicit MarkHighlighter(QPlainTextEdit& pane)
        : QSyntaxHighlighter(static_cast<QObject*>(nullptr)), pane_(pane) {
        SetColours();
        setDocument(pane.document());
    }
    void SetColours() {
        // On a dark background the signs need light tones to stay readable.
        bool dark = pane_.palette().color(QPalette::Base).lightness() < 128;
        ack_.setForeground(Quiet(dark ? QColor(110, 230, 110) : QColor(0, 128, 0)));
        enq_.setForeground(Quiet(dark ? QColor(255, 120, 120) : QColor(255, 0, 0)));
    }

protected:
    void highlightBlock(const QString& text) override {
        const QChar* d = text.constData();
        const int n = static_cast<int>(text.size());
        for (int i = 0; i < n; ++i) {
            const char16_t u = d[i].unicode();
            if (u == TermScreen::AckMark) {
                setFormat(i, 1, ack_);
            } else if (u == TermScreen::EnqMark) {
                setFormat(i, 1, enq_);
            } else if (ShownAsBox(u)) {
                const int end = BoxRunEnd(text, i);
                // Unshaped, a control code would vanish, and with it the sign that junk arrived
                // (a wrong baud rate, a binary dump); shaped, it is the font's box.
                setFormat(i, end - i, ShapedAnyway(pane_));
                i = end - 1;
            }
        }
    }

private:
    // Part of the way to the background: readable, but quieter than the board's text.
    QColor Quiet(QColor sign) const {
        QColor base = pane_.palette().color(QPalette::Base);
        auto mix = [](int a, int b) { return (a * 3 + b * 2) / 5; };
        return QColor(mix(sign.red(), base.red()), mix(sign.green(), base.green()),
                      mix(sign.blue(), base.blue()));
    }

    QPlainTextEdit& pane_;
    QTextCharFormat ack_, enq_;
};

} // namespace

const QString TermScreen::TrimNote = QString::fromUtf8("\u2026 earlier output is in the session log");
const QString TermScreen::GapNote =
    QString::fromUtf8("\u2026 lines left out here: they came faster than the pane could show them");

TermScreen::TermScreen(QPlainTextEdit& pane)
    : pane_(pane), marks_(std::make_unique<MarkHighlighter>(pane)), glyphsFrom_(pane.document()),
      glyphsTo_(pane.document()) {
    connect(pane_.document(), &QTextDocument::contentsChange, this, [this] {
        if (!ownEdit_) countKnown_ = false; // the user edited the pane, or it was set whole
    });
    // Only the user's own scrolling (wheel, bar, drag) takes the view off the newest output or
    // brings it back; the pane's moves to the end, a resize or a trim do neither.
    QScrollBar* bar = pane_.verticalScrollBar();
    connect(bar, &QAbstractSlider::actionTriggered, this, [this] { userScrolled_ = true; });
    connect(bar, &QAbstractSlider::valueChanged, this, [this, bar](int value) {
        if (std::exchange(userScrolled_, false)) readingBack_ = value < bar->maximum();
    });
}

bool TermScreen::ReadingBack() const {
    return readingBack_ || pane_.textCursor().hasSelection();
}

void TermScreen::ViewMoved() {
    QTextCursor end(pane_.document());
    end.movePosition(QTextCursor::End);
    readingBack_ = !pane_.viewport()->rect().contains(pane_.cursorRect(end));
}

void TermScreen::FollowOutput() {
    readingBack_ = false;
    QTextCursor end(pane_.document());
    end.movePosition(QTextCursor::End);
    pane_.setTextCursor(end);
}

TermScreen::~TermScreen() = default;

QString TermScreen::ToPane(const std::string& text) {
    QString out(static_cast<qsizetype>(text.size()), Qt::Uninitialized);
    QChar* d = out.data();
    for (unsigned char c : text)
        *d++ = c == 6 ? QChar(AckMark) : c == 5 ? QChar(EnqMark) : QChar(c);
    return out;
}

std::string TermScreen::FromPane(const QString& text) {
    std::string out;
    out.reserve(static_cast<std::size_t>(text.size()));
    for (QChar ch : text) {
        char16_t u = ch.unicode();
        out += u == AckMark ? '\x06' : u == EnqMark ? '\x05' : u < 256 ? static_cast<char>(u) : '?';
    }
    return out;
}

QString TermScreen::SelectedText(const QTextCursor& selection) {
    const int from = selection.selectionStart(), to = selection.selectionEnd();
    QString out;
    for (QTextBlock b = selection.document()->findBlock(from); b.isValid() && b.position() <= to;
         b = b.next()) {
        // The break before b is selected when it lies inside [from, to).
        if (b.position() > from && b.userState() != SoftState) out += u'\n';
        const int start = std::max(from, b.position()) - b.position();
        const int end = std::min(to, b.position() + b.length() - 1) - b.position();
        if (end > start) out += b.text().mid(start, end - start);
    }
    // The marks stand for the board's handshake, which is no text to paste anywhere.
    out.remove(QChar(AckMark));
    out.remove(QChar(EnqMark));
    return out;
}

bool TermScreen::IsSoft(const QTextBlock& b) const {
    return b.userState() == SoftState && b.blockNumber() > 0;
}

std::size_t TermScreen::Length() {
    QTextDocument* doc = pane_.document();
    if (!countKnown_) {
        softBreaks_ = 0;
        for (QTextBlock b = doc->begin().next(); b.isValid(); b = b.next())
            if (b.userState() == SoftState) ++softBreaks_;
        countKnown_ = true;
    }
    return static_cast<std::size_t>(doc->characterCount() - 1) - softBreaks_;
}

std::string TermScreen::Text() {
    std::string out;
    for (QTextBlock b = pane_.document()->begin(); b.isValid(); b = b.next()) {
        if (b.blockNumber() > 0 && !IsSoft(b)) out += '\n';
        out += FromPane(b.text());
    }
    return out;
}

int TermScreen::LastRowStart(const QString& text) const {
    // The width the pane lays its text out to.
    const qreal width = pane_.viewport()->width();
    if (pane_.lineWrapMode() == QPlainTextEdit::NoWrap || width <= 0) return 0;
    const QTextDocument* doc = pane_.document();
    QTextLayout rows(text, doc->defaultFont());
    rows.setTextOption(doc->defaultTextOption());
    // Control codes are drawn shaped, as the marks' highlighter formats them.
    QList<QTextLayout::FormatRange> boxes;
    for (int i = 0, n = static_cast<int>(text.size()); i < n; ++i)
        if (ShownAsBox(text[i].unicode())) {
            const int end = BoxRunEnd(text, i);
            boxes.append({i, end - i, ShapedAnyway(pane_)});
            i = end - 1;
        }
    rows.setFormats(boxes);
    const qreal available = width - 2 * doc->documentMargin();
    int start = 0;
    rows.beginLayout();
    for (QTextLine line = rows.createLine(); line.isValid(); line = rows.createLine()) {
        line.setLineWidth(available);
        start = line.textStart();
    }
    rows.endLayout();
    return start;
}

void TermScreen::Append(const std::string& text) {
    QTextDocument* doc = pane_.document();
    QTextCursor c(doc);
    c.movePosition(QTextCursor::End);
    std::size_t lineLength = static_cast<std::size_t>(doc->lastBlock().length() - 1);
    const std::size_t cap = ParagraphCap;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t nl = text.find('\n', i);
        std::size_t end = nl == std::string::npos ? text.size() : nl;
        while (i < end) {
            if (lineLength >= cap) {
                // The part ends where its last row starts, so that its rows are the rows the
                // whole line would show and the rest starts a row of its own; a part that
                // would end inside a row shows that row cut short.
                QTextBlock part = doc->lastBlock();
                const int cut = LastRowStart(part.text());
                QTextCursor at(doc);
                at.setPosition(part.position() + (cut > 0 ? cut : part.length() - 1));
                at.insertBlock();
                QTextBlock(at.block()).setUserState(SoftState);
                ++softBreaks_;
                lineLength = cut > 0 ? static_cast<std::size_t>(part.length() - 1 - cut) : 0;
                c.movePosition(QTextCursor::End);
            }
            std::size_t k = std::min(end - i, cap - lineLength);
            if (end - i > k) {
                // Break after a space near the cap, where the pane would likely wrap anyway.
                std::size_t from = i + k - std::min<std::size_t>(k, 80);
                std::size_t space = text.rfind(' ', i + k - 1);
                if (space != std::string::npos && space >= from && space > i) {
                    k = space - i + 1;
                    c.insertText(ToPane(text.substr(i, k)));
                    i += k;
                    lineLength = cap;
                    continue;
                }
            }
            c.insertText(ToPane(text.substr(i, k)));
            lineLength += k;
            i += k;
        }
        if (nl != std::string::npos) {
            c.insertBlock();
            QTextBlock(c.block()).setUserState(-1);
            lineLength = 0;
            i = nl + 1;
        }
    }
}

void TermScreen::Apply(const PaneBatch::Change& change) {
    QTextDocument* doc = pane_.document();
    Length();                                    // the soft breaks are counted before the edit changes them
    const QTextCursor kept = pane_.textCursor(); // follows the edit
    // A user reading earlier output, holding a selection to copy or looking at a match keeps the
    // view on it: the row at its top stays there, whatever comes in below or goes at the start.
    userScrolled_ = false;
    const bool reading = ReadingBack();
    QTextCursor top;
    if (reading) top = pane_.cursorForPosition(QPoint(0, 0));
    ownEdit_ = true;
    QTextCursor c(doc);
    c.beginEditBlock();
    if (change.replaceAll) {
        // What waits is the newest output, and lines that came before it were left out. The
        // pane keeps what it shows, for whoever reads it, and says where the lines are
        // missing; its oldest lines go as the new ones come, as always.
        if (!doc->isEmpty()) {
            c.movePosition(QTextCursor::End);
            if (doc->lastBlock().length() > 1) {
                c.insertBlock();
                c.block().setUserState(-1);
            }
            c.insertText(logOn && logOn() ? GapNote + " (the session log has them)" : GapNote);
            c.insertBlock();
            c.block().setUserState(-1);
        }
    } else if (change.erase > 0) {
        // Where the last `erase` characters start; soft breaks on the way go with them.
        std::size_t remaining = change.erase;
        int from = 0;
        for (QTextBlock b = doc->lastBlock();;) {
            std::size_t len = static_cast<std::size_t>(b.length() - 1);
            if (remaining <= len) {
                from = b.position() + static_cast<int>(len - remaining);
                if (remaining == len && IsSoft(b)) {
                    from = b.position() - 1;
                    --softBreaks_;
                }
                break;
            }
            remaining -= len;
            QTextBlock prev = b.previous();
            if (!prev.isValid()) break; // everything goes
            if (IsSoft(b)) {
                --softBreaks_;
            } else if (--remaining == 0) {
                from = b.position() - 1;
                break;
            }
            b = prev;
        }
        // Removing paragraph ends merges into the first paragraph touched, which keeps its kind.
        int kind = doc->findBlock(from).userState();
        c.setPosition(from);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
        doc->lastBlock().setUserState(kind);
    }
    Append(change.text);
    const bool follow = !reading;
    if (follow) {
        // Before the edit ends and the pane lays out what changed, so that the glyphs it shapes
        // for the rows coming into view are kept for their paint.
        QTextBlock b = doc->lastBlock();
        for (int rows = 0; rows < 2 * ViewRows() && b.previous().isValid(); b = b.previous()) {
            b.layout()->setCacheEnabled(true);
            rows += std::max(1, b.lineCount());
        }
        b.layout()->setCacheEnabled(true);
        if (b.position() < glyphsFrom_.position()) glyphsFrom_.setPosition(b.position());
        glyphsTo_.setPosition(doc->lastBlock().position());
    }
    c.endEditBlock();
    // An edit of its own: one edit from the top to the end would have the whole pane laid out
    // and coloured again.
    Trim();
    ownEdit_ = false;
    if (reading) {
        if (kept.hasSelection()) pane_.setTextCursor(kept);
        // When the trim took the top row, `top` now stands at the start of the first line kept.
        userScrolled_ = false;
        pane_.verticalScrollBar()->setValue(RowOf(top.position()));
    } else {
        FollowOutput();
    }
    KeepGlyphsInView();
}

int TermScreen::ViewRows() const {
    return pane_.viewport()->height() / std::max(1, pane_.fontMetrics().lineSpacing()) + 1;
}

// A layout keeps its shaped glyphs only when asked; without them every repaint of the visible
// lines shapes them again, which is most of what a reply costs to show. Kept for the whole
// scrollback they would cost some tens of bytes a character, so a paragraph that leaves the view
// lets go of them, to be shaped again if it is shown again.
void TermScreen::KeepGlyphsInView() {
    QTextDocument* doc = pane_.document();
    // The pane scrolls by rows: its scroll bar's value is the top row. Found without laying
    // anything out, with a screenful to spare on either side.
    const int rows = ViewRows();
    const int topRow = pane_.verticalScrollBar()->value();
    const QTextBlock from = doc->findBlockByLineNumber(std::max(0, topRow - rows));
    QTextBlock to = doc->findBlockByLineNumber(topRow + 2 * rows);
    if (!to.isValid()) to = doc->lastBlock();
    const int first = from.blockNumber(), last = to.blockNumber();
    QTextBlock b = doc->findBlock(glyphsFrom_.position());
    for (int n = b.blockNumber(); b.isValid() && b.position() <= glyphsTo_.position(); b = b.next(), ++n)
        if (QTextLayout* layout = b.layout(); (n < first || n > last) && layout->cacheEnabled()) {
            layout->setCacheEnabled(false);
            layout->setText(QString()); // the block's text stays; its layout goes, glyphs and all
        }
    for (b = from; b.isValid(); b = b.next()) {
        b.layout()->setCacheEnabled(true);
        if (b == to) break;
    }
    glyphsFrom_.setPosition(from.position());
    glyphsTo_.setPosition(to.position());
}

bool TermScreen::Noted() const {
    QTextBlock first = pane_.document()->firstBlock();
    return first.next().isValid() && first.text() == TrimNote;
}

void TermScreen::Trim() {
    QTextDocument* doc = pane_.document();
    const bool noted = Noted();
    const std::size_t lines = static_cast<std::size_t>(doc->blockCount()) - (noted ? 1 : 0);
    const std::size_t excess = ScrollbackExcess(lines, scrollback_);
    const std::size_t excessChars =
        ScrollbackExcess(static_cast<std::size_t>(doc->characterCount()), ScrollbackCharacters(scrollback_));
    if (excess == 0 && excessChars == 0) return;
    QTextBlock first = noted ? doc->firstBlock().next() : doc->firstBlock();
    // The soft breaks that go are those before the blocks after the first, up to the first kept.
    QTextBlock keep = first;
    std::size_t goneChars = 0;
    for (std::size_t i = 0; (i < excess || goneChars < excessChars) && keep.next().isValid(); ++i) {
        goneChars += static_cast<std::size_t>(keep.length());
        keep = keep.next();
        if (keep.userState() == SoftState) --softBreaks_;
    }
    QTextCursor c(doc);
    c.setPosition(first.position());
    c.setPosition(keep.position(), QTextCursor::KeepAnchor);
    c.removeSelectedText();
    // The kept text now starts a line of its own, whatever it continued.
    c.block().setUserState(-1);
    if (!noted && logOn && logOn()) Note();
}

void TermScreen::Note() {
    QTextCursor c(pane_.document());
    c.insertText(TrimNote);
    c.insertBlock();
    c.block().setUserState(-1); // the first line kept starts a line of its own
    pane_.document()->firstBlock().setUserState(-1);
}

void TermScreen::Recolour() {
    auto* marks = static_cast<MarkHighlighter*>(marks_.get());
    marks->SetColours();
    marks->rehighlight();
}

namespace {
// A paragraph's rows as the pane lays them out; the pane lays out lazily, so this may be the
// first time.
const QTextLayout& LaidOut(const QTextBlock& b) {
    b.document()->documentLayout()->blockBoundingRect(b);
    return *b.layout();
}
} // namespace

// The document keeps every paragraph's row count as last laid out (one for a paragraph not laid
// out since the pane's width changed) in a tree, so that a row is found without walking the
// scrollback.
int TermScreen::RowCount() const {
    return pane_.document()->lineCount();
}

int TermScreen::RowOf(int position) const {
    const QTextDocument* doc = pane_.document();
    const QTextBlock b = doc->findBlock(std::clamp(position, 0, doc->characterCount() - 1));
    const QTextLayout& rows = LaidOut(b);
    const QTextLine line = rows.lineForTextPosition(position - b.position());
    return b.firstLineNumber() + (line.isValid() ? line.lineNumber() : std::max(0, rows.lineCount() - 1));
}

int TermScreen::RowStart(int index) const {
    const QTextDocument* doc = pane_.document();
    const QTextBlock b = doc->findBlockByLineNumber(std::clamp(index, 0, std::max(0, doc->lineCount() - 1)));
    if (!b.isValid()) return 0;
    const QTextLayout& rows = LaidOut(b); // may hold more or fewer rows than counted before
    if (rows.lineCount() == 0) return b.position();
    return b.position() +
           rows.lineAt(std::clamp(index - b.firstLineNumber(), 0, rows.lineCount() - 1)).textStart();
}

std::string TermScreen::RowAt(int position) const {
    const QTextDocument* doc = pane_.document();
    const QTextBlock b = doc->findBlock(std::clamp(position, 0, doc->characterCount() - 1));
    const QTextLayout& rows = LaidOut(b);
    const QTextLine line = rows.lineForTextPosition(position - b.position());
    if (!line.isValid()) return FromPane(b.text());
    return FromPane(b.text().mid(line.textStart(), line.textLength()));
}

std::string TermScreen::Row(int index) const {
    if (index < 0 || index >= RowCount()) return {};
    return RowAt(RowStart(index));
}

int TermScreen::CaretRow() const {
    return RowOf(pane_.textCursor().position());
}
