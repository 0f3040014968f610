#include "platform/qt/QtRichPane.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColours.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace {
int QtLength(const QTextDocument& doc) {
    return doc.characterCount() - 1;
}

QString WithQtBreaks(const std::string& text) {
    QString t = ToQt(text);
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}

QTextCharFormat FormatOf(StyleSet style, ColourValue colour, const QPalette& palette) {
    QTextCharFormat f;
    f.setFontWeight((style & Styles::Bold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic((style & Styles::Italic) != 0);
    f.setFontUnderline((style & Styles::Underline) != 0);
    f.setForeground(ToQColor(colour, palette));
    return f;
}
} // namespace

int QtRichPane::FromQtPosition(int qtPos) const {
    const QTextDocument& doc = *edit_.document();
    return qtPos + doc.findBlock(qtPos).blockNumber();
}

int QtRichPane::ToQtPosition(int pos) const {
    const QTextDocument& doc = *edit_.document();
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
    const QTextDocument& doc = *edit_.document();
    return QtLength(doc) + doc.blockCount() - 1;
}

std::string QtRichPane::Text() const {
    QString t = edit_.document()->toPlainText();
    t.replace('\n', "\r\n");
    return FromQt(t);
}

void QtRichPane::SetCaret(int pos) {
    QTextCursor c = edit_.textCursor();
    c.setPosition(ToQtPosition(pos));
    edit_.setTextCursor(c);
}

int QtRichPane::Caret() const {
    return FromQtPosition(edit_.textCursor().position());
}

void QtRichPane::InsertAtCaret(const std::string& text) {
    QTextCursor c = edit_.textCursor();
    c.insertText(WithQtBreaks(text));
    edit_.setTextCursor(c);
}

void QtRichPane::Select(int start, int end) {
    QTextCursor c = edit_.textCursor();
    c.setPosition(ToQtPosition(start));
    c.setPosition(ToQtPosition(end), QTextCursor::KeepAnchor);
    edit_.setTextCursor(c);
}

void QtRichPane::SetSelectionFormat(StyleSet style, ColourValue colour) {
    QTextCursor c = edit_.textCursor();
    c.mergeCharFormat(FormatOf(style, colour, edit_.palette()));
}

void QtRichPane::Focus() {
    edit_.setFocus(Qt::OtherFocusReason);
}

void QtRichPane::Clear() {
    edit_.clear();
}

void QtRichPane::AppendRuns(const std::vector<StyledRun>& runs) {
    // One edit block: the document lays itself out once, not once per run.
    QTextCursor c(edit_.document());
    c.movePosition(QTextCursor::End);
    c.beginEditBlock();
    const QPalette palette = edit_.palette();
    for (const StyledRun& run : runs)
        c.insertText(WithQtBreaks(run.text), FormatOf(run.style, run.colour, palette));
    c.endEditBlock();
    edit_.setTextCursor(c);
}
