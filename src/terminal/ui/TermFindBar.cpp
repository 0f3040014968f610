#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermScreen.h"

#include <QAbstractTextDocumentLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>
#include <algorithm>
#include <utility>
#include <vector>

TermFindBar::TermFindBar(QPlainTextEdit& pane, QWidget* parent)
    : QWidget(parent), pane_(pane), tally_(*pane.document(), TermScreen::ContinuedState) {
    setObjectName("pnlFind");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    row->setSpacing(4);
    auto* caption = new QLabel("Find:", this);
    txtFind = new QLineEdit(this);
    txtFind->setObjectName("txtFind");
    txtFind->setAccessibleName("Find in terminal");
    caption->setBuddy(txtFind);
    auto button = [this](const char* text, const char* name, const char* hint) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setObjectName(name);
        b->setToolTip(hint);
        b->setAccessibleName(hint);
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    QToolButton* previous = button("\u25B2", "btnFindPrevious", "Previous match (Shift+Enter)");
    QToolButton* next = button("\u25BC", "btnFindNext", "Next match (Enter)");
    QToolButton* close = button("\u2715", "btnFindClose", "Close find bar (Escape)");
    lblMatches = new QLabel(this);
    lblMatches->setObjectName("lblMatches");
    row->addWidget(caption);
    row->addWidget(txtFind, 1);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(lblMatches);
    row->addWidget(close);
    connect(previous, &QToolButton::clicked, this, [this] { Find(true); });
    connect(next, &QToolButton::clicked, this, [this] { Find(false); });
    connect(close, &QToolButton::clicked, this, [this] { Close(); });
    connect(txtFind, &QLineEdit::textEdited, this, [this] { TextChanged(); });
    txtFind->installEventFilter(this);
    // Output arriving and the oldest lines going are counted together, once the window is
    // through with them.
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    connect(pane_.document(), &QTextDocument::contentsChange, this, [this] {
        if (!isVisible()) return;
        refresh_.start();
        // The tally, connected first, has taken the change in: until it is counted the label
        // says the count is not whole, not the count from before.
        ShowCount();
    });
    pane_.viewport()->installEventFilter(this);
    hide();
}

void TermFindBar::Open() {
    show();
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
    tally_.SetText(txtFind->text());
    Refresh();
    pane_.viewport()->update();
}

void TermFindBar::Close() {
    hide();
    refresh_.stop();
    tally_.SetText({});
    pane_.viewport()->update();
    lblMatches->clear();
    pane_.setFocus(Qt::OtherFocusReason);
}

// Typing searches up from the end of the view, so that the view moves as little as it can: while
// the pane follows the output, the newest match comes first, the one that the oldest lines going
// take last. Once there is a match it grows in place, or the search goes on up from it.
void TermFindBar::TextChanged() {
    tally_.SetText(txtFind->text());
    pane_.viewport()->update();
    QTextCursor c = pane_.textCursor();
    int from = pane_.cursorForPosition(pane_.viewport()->rect().bottomRight()).position();
    if (c.hasSelection()) {
        c.setPosition(c.selectionStart());
        pane_.setTextCursor(c);
        from = c.position() + 1; // a match that starts where this one does comes first
    }
    if (!FindFrom(from, true)) Refresh();
}

bool TermFindBar::Find(bool backward) {
    const QTextCursor current = pane_.textCursor();
    return FindFrom(backward ? current.selectionStart() : current.selectionEnd(), backward);
}

bool TermFindBar::FindFrom(int from, bool backward) {
    if (txtFind->text().isEmpty()) return false;
    const int at = tally_.Next(from, backward);
    if (at < 0) return false;
    QTextCursor found(pane_.document());
    found.setPosition(at);
    found.setPosition(tally_.End(at), QTextCursor::KeepAnchor);
    // A match out of view is brought to the middle, with the lines around it to read.
    const bool inView = pane_.viewport()->rect().contains(pane_.cursorRect(found));
    const int top = pane_.verticalScrollBar()->value();
    pane_.setTextCursor(found); // the current match stands out as the selection
    if (inView)
        pane_.ensureCursorVisible();
    else
        pane_.centerCursor();
    if (viewMoved && pane_.verticalScrollBar()->value() != top) viewMoved();
    Refresh();
    return true;
}

void TermFindBar::Refresh() {
    refresh_.stop();
    if (!tally_.Settle(CountSliceMs)) refresh_.start(); // on with the count after the window's work
    ShowCount();
}

void TermFindBar::ShowCount() {
    const int n = tally_.Count();
    QString text;
    if (txtFind->text().isEmpty())
        text = QString();
    else if (!tally_.Whole())
        text = QString("%1+ matches").arg(n); // counting on
    else
        text = n == 1 ? QString("1 match") : QString("%1 matches").arg(n);
    if (lblMatches->text() == text) return;
    lblMatches->setText(text);
    lblMatches->setAccessibleName(text);
}

QColor TermFindBar::MarkColour() const {
    // The pane's own text colour stays on the mark: on a dark background a dark one.
    return pane_.palette().color(QPalette::Base).lightness() < 128 ? QColor(110, 90, 0)
                                                                   : QColor(255, 235, 120);
}

// The marks are painted under the text as the pane paints the rows in view. Marks held as extra
// selections would cost a cursor each, which the document moves on every step of every edit: a
// flood of output with a screenful of them comes in slower.
void TermFindBar::PaintMarks(const QRect& area) {
    if (!isVisible() || txtFind->text().isEmpty()) return;
    QPainter painter(pane_.viewport());
    painter.setClipRect(area);
    const QColor mark = MarkColour();
    const QTextBlock first = pane_.cursorForPosition(QPoint(0, area.top())).block();
    const QTextBlock last = pane_.cursorForPosition(QPoint(0, area.bottom())).block();
    std::vector<std::pair<int, int>> matches; // in view, also those that run across a paragraph's end
    tally_.InRange(first.position(), last.position() + last.length(),
                   [&matches](int start, int end) { matches.emplace_back(start, end); });
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        pane_.document()->documentLayout()->blockBoundingRect(b); // laid out, if it was not yet
        const QTextLayout* rows = b.layout();
        for (const auto& [start, stop] : matches) {
            const int at = std::max(start, b.position()) - b.position();
            const int end = std::min(stop, b.position() + b.length() - 1) - b.position();
            if (at >= end) continue;
            for (int i = 0; i < rows->lineCount(); ++i) {
                const QTextLine row = rows->lineAt(i);
                const int from = std::max(at, row.textStart());
                const int to = std::min(end, row.textStart() + row.textLength());
                if (from >= to) continue;
                QTextCursor rowStart(b);
                rowStart.setPosition(b.position() + row.textStart());
                const QRect caret = pane_.cursorRect(rowStart);
                const qreal x = caret.left() - row.cursorToX(row.textStart());
                painter.fillRect(QRectF(x + row.cursorToX(from), caret.top(),
                                        row.cursorToX(to) - row.cursorToX(from), row.height()),
                                 mark);
            }
        }
        if (b == last) break;
    }
}

bool TermFindBar::eventFilter(QObject* watched, QEvent* event) {
    // Before the pane paints its text over the background.
    if (watched == pane_.viewport() && event->type() == QEvent::Paint)
        PaintMarks(static_cast<QPaintEvent*>(event)->rect());
    if (watched != txtFind || event->type() != QEvent::KeyPress) return QWidget::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Find(key->modifiers() & Qt::ShiftModifier);
        return true;
    case Qt::Key_Escape:
        Close();
        return true;
    default:
        return false;
    }
}
