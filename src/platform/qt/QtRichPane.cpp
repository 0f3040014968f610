#include "platform/qt/QtRichPane.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColours.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <algorithm>
#include <optional>

namespace {
int QtLength(const QTextDocument& doc) {
    return doc.characterCount() - 1;
}

// Latin-1 text with its CR LF, CR and LF breaks as Qt's one character, appended in one pass.
void AppendWithQtBreaks(QString& to, const std::string& text) {
    const qsizetype at = to.size();
    to.resize(at + static_cast<qsizetype>(text.size()));
    QChar* out = to.data() + at;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            *out++ = QChar('\n');
        } else {
            *out++ = QChar(static_cast<unsigned char>(ch));
        }
    }
    to.resize(out - to.constData());
}

QString WithQtBreaks(const std::string& text) {
    QString t;
    AppendWithQtBreaks(t, text);
    return t;
}

} // namespace

QtRichPane::QtRichPane(QTextEdit& edit) : rich_(&edit), edit_(edit) {}

QtRichPane::QtRichPane(QPlainTextEdit& edit) : plain_(&edit), edit_(edit) {}

QTextDocument& QtRichPane::Document() const {
    return *(rich_ ? rich_->document() : plain_->document());
}

QTextCursor QtRichPane::WidgetCursor() const {
    return rich_ ? rich_->textCursor() : plain_->textCursor();
}

// These panes are written by the program, not typed into: following the caret down to new text
// is right, following it sideways to the end of a long line leaves the pane scrolled away from
// the starts of its lines.
void QtRichPane::PutCursor(const QTextCursor& cursor) {
    QScrollBar* sideways = edit_.horizontalScrollBar();
    const int left = sideways->value();
    if (rich_)
        rich_->setTextCursor(cursor);
    else
        plain_->setTextCursor(cursor);
    sideways->setValue(left);
}

// The caret a batch left behind goes to the end before anything reads or moves it.
void QtRichPane::SettleCaret() const {
    if (!caretPending_) return;
    caretPending_ = false;
    QTextCursor c(&Document());
    c.movePosition(QTextCursor::End);
    const_cast<QtRichPane*>(this)->PutCursor(c);
}

void QtRichPane::BeginBatch() {
    ++batch_;
}

void QtRichPane::EndBatch() {
    if (batch_ > 0 && --batch_ == 0) SettleCaret();
}

int QtRichPane::FromQtPosition(int qtPos) const {
    const_cast<QtRichPane*>(this)->Flush();
    const QTextDocument& doc = Document();
    return qtPos + doc.findBlock(qtPos).blockNumber();
}

int QtRichPane::ToQtPosition(int pos) const {
    const_cast<QtRichPane*>(this)->Flush();
    const QTextDocument& doc = Document();
    int qtLen = QtLength(doc);
    if (pos <= 0) return 0;
    // FromQtPosition grows with the Qt position, so the largest Qt position not beyond pos is
    // found by bisection. A pos between the CR and the LF of a break maps to before the break.
    int lo = 0, hi = qtLen;
    while (lo < hi) {
        int mid = lo + (hi - lo + 1) / 2;
        if (FromQtPosition(mid) <= pos)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

int QtRichPane::Length() const {
    const_cast<QtRichPane*>(this)->Flush();
    const QTextDocument& doc = Document();
    return QtLength(doc) + doc.blockCount() - 1;
}

std::string QtRichPane::Text() const {
    const_cast<QtRichPane*>(this)->Flush();
    QString t = Document().toPlainText();
    t.replace('\n', "\r\n");
    return FromQt(t);
}

void QtRichPane::SetCaret(int pos) {
    Flush();
    SettleCaret();
    QTextCursor c = WidgetCursor();
    c.setPosition(ToQtPosition(pos));
    PutCursor(c);
}

int QtRichPane::Caret() const {
    const_cast<QtRichPane*>(this)->Flush();
    SettleCaret();
    return FromQtPosition(WidgetCursor().position());
}

void QtRichPane::InsertAtCaret(const std::string& text) {
    Flush();
    SettleCaret();
    QTextCursor c = WidgetCursor();
    c.insertText(WithQtBreaks(text));
    PutCursor(c);
}

void QtRichPane::Select(int start, int end) {
    Flush();
    SettleCaret();
    QTextCursor c = WidgetCursor();
    c.setPosition(ToQtPosition(start));
    c.setPosition(ToQtPosition(end), QTextCursor::KeepAnchor);
    PutCursor(c);
}

void QtRichPane::SetSelectionFormat(StyleSet style, ColourValue colour) {
    Flush();
    SettleCaret();
    QTextCursor c = WidgetCursor();
    c.mergeCharFormat(FormatOf(style, colour, edit_.palette()));
}

void QtRichPane::Focus() {
    edit_.setFocus(Qt::OtherFocusReason);
}

void QtRichPane::Clear() {
    held_.clear();
    caretPending_ = false;
    if (rich_)
        rich_->clear();
    else
        plain_->clear();
}

void QtRichPane::AppendRuns(const std::vector<StyledRun>& runs) {
    Flush();
    caretPending_ = false;
    // One edit block: the document lays itself out once, not once per run.
    QTextCursor c(&Document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    const QPalette palette = edit_.palette();
    for (const StyledRun& run : runs)
        c.insertText(WithQtBreaks(run.text), FormatOf(run.style, run.colour, palette));
    c.endEditBlock();
    PutCursor(c);
}

// What the caret steps of the generic version leave behind, made with a cursor of its own: each
// visible caret move scrolls the pane and lays it out up to the caret.
void QtRichPane::AppendMessage(const std::string& text, StyleSet style, ColourValue colour,
                               bool withCharBefore) {
    if (holding_) {
        held_.push_back({text, style, colour, withCharBefore});
        if (onHeld_) onHeld_();
        return;
    }
    QTextCursor c(&Document());
    c.movePosition(QTextCursor::End);
    Insert(c, text, style, colour, withCharBefore);
    CaretToEnd(c);
}

void QtRichPane::Insert(QTextCursor& end, const std::string& text, StyleSet style, ColourValue colour,
                        bool withCharBefore) {
    const int start = withCharBefore && end.position() > 0 ? end.position() - 1 : end.position();
    end.insertText(WithQtBreaks(text));
    end.setPosition(start, QTextCursor::KeepAnchor);
    end.mergeCharFormat(FormatOf(style, colour, edit_.palette()));
    end.movePosition(QTextCursor::End);
}

void QtRichPane::CaretToEnd(QTextCursor& end) {
    if (batch_ > 0) {
        caretPending_ = true;
        return;
    }
    PutCursor(end);
    caretPending_ = false;
}

void QtRichPane::Hold(std::function<void()> held) {
    onHeld_ = std::move(held);
    holding_ = true;
}

void QtRichPane::Release() {
    Flush();
    holding_ = false;
    onHeld_ = nullptr;
}

// The held messages become runs of one look each, worked out in memory as the messages one by
// one would leave them: a message's text, and with withCharBefore the character before it, take
// the look of the character before the text merged with the message's own. Thousands of
// messages then cost a few inserts of long runs, with no selection and no format change after.
// A folder load repeats a handful of looks thousands of times, so each merge is worked out once
// and runs name their look by number.
void QtRichPane::Flush() {
    if (held_.empty()) return;
    std::vector<HeldMessage> messages;
    messages.swap(held_);
    QTextCursor c(&Document());
    c.movePosition(QTextCursor::End);
    const QPalette palette = edit_.palette();

    std::vector<QTextCharFormat> looks{c.charFormat()}; // 0: the look of the character before the end
    struct Merge {
        int from;
        StyleSet style;
        ColourValue colour;
        int look;
    };
    std::vector<Merge> merges;
    const auto merged = [&](int from, StyleSet style, ColourValue colour) {
        for (const Merge& m : merges)
            if (m.from == from && m.style == style && m.colour == colour) return m.look;
        QTextCharFormat look = looks[static_cast<std::size_t>(from)];
        look.merge(FormatOf(style, colour, palette));
        int index = static_cast<int>(std::find(looks.begin(), looks.end(), look) - looks.begin());
        if (index == static_cast<int>(looks.size())) looks.push_back(look);
        merges.push_back({from, style, colour, index});
        return index;
    };

    struct Run {
        QString text;
        int look;
    };
    std::vector<Run> runs;
    int last = 0;
    const bool paneEmpty = c.position() == 0;
    std::optional<QTextCharFormat> paneLastChar; // merged into the pane's last character
    for (const HeldMessage& m : messages) {
        const int look = merged(last, m.style, m.colour);
        bool changed = false;
        if (m.withCharBefore) {
            if (!runs.empty()) {
                Run& r = runs.back();
                if (r.look != look) {
                    if (r.text.size() == 1) {
                        r.look = look;
                    } else {
                        const QChar ch = r.text.back();
                        r.text.chop(1);
                        runs.push_back({QString(ch), look});
                    }
                }
                changed = true;
            } else if (!paneEmpty) {
                QTextCharFormat f = paneLastChar.value_or(QTextCharFormat());
                f.merge(FormatOf(m.style, m.colour, palette));
                paneLastChar = f;
                changed = true;
            }
        }
        if (!m.text.empty()) {
            if (runs.empty() || runs.back().look != look) runs.push_back({QString(), look});
            AppendWithQtBreaks(runs.back().text, m.text);
            changed = true;
        }
        if (changed) last = look;
    }
    c.beginEditBlock();
    if (paneLastChar) {
        QTextCursor before = c;
        before.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        before.mergeCharFormat(*paneLastChar);
    }
    for (const Run& r : runs)
        c.insertText(r.text, looks[static_cast<std::size_t>(r.look)]);
    c.endEditBlock();
    CaretToEnd(c);
}
