#include "terminal/ui/TermFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <algorithm>

TermFindBar::TermFindBar(QPlainTextEdit& pane, QWidget* parent)
    : QWidget(parent), pane_(pane), tally_(*pane.document()) {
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
    // Output arriving, the oldest lines going and the view scrolling are taken up together, once
    // the window is through with them.
    refresh_.setSingleShot(true);
    refresh_.setInterval(0);
    connect(&refresh_, &QTimer::timeout, this, [this] { Refresh(); });
    connect(pane_.document(), &QTextDocument::contentsChange, this, [this] {
        if (isVisible()) refresh_.start();
    });
    connect(pane_.verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        if (isVisible()) refresh_.start();
    });
    hide();
}

void TermFindBar::Open() {
    show();
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
    tally_.SetText(txtFind->text());
    Refresh();
}

void TermFindBar::Close() {
    hide();
    refresh_.stop();
    tally_.SetText({});
    shown_.clear();
    pane_.setExtraSelections({});
    lblMatches->clear();
    pane_.setFocus(Qt::OtherFocusReason);
}

// Typing searches on from where the current match starts, so the match grows in place.
void TermFindBar::TextChanged() {
    tally_.SetText(txtFind->text());
    QTextCursor c = pane_.textCursor();
    c.setPosition(c.selectionStart());
    pane_.setTextCursor(c);
    if (!Find(false)) Refresh();
}

bool TermFindBar::Find(bool backward) {
    const QString text = txtFind->text();
    // A whole count of none spares a search through the whole pane.
    if (text.isEmpty() || (tally_.Settle(0) && tally_.Count() == 0)) return false;
    QTextDocument* doc = pane_.document();
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor found = doc->find(text, pane_.textCursor(), flags);
    if (found.isNull()) { // round the end
        QTextCursor edge(doc);
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = doc->find(text, edge, flags);
    }
    if (found.isNull()) return false;
    pane_.setTextCursor(found);
    pane_.ensureCursorVisible();
    Refresh(); // the current match stands out from the others
    return true;
}

void TermFindBar::Refresh() {
    refresh_.stop();
    if (!tally_.Settle(CountSliceMs)) refresh_.start(); // on with the count after the window's work
    ShowCount();
    Highlight();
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

// Only what the user can scroll to soon is highlighted: marking every match of a full scrollback
// costs a cursor each, which the document then moves on every edit.
void TermFindBar::Highlight() {
    const QString text = txtFind->text();
    QList<QTextEdit::ExtraSelection> marks;
    if (!text.isEmpty()) {
        QTextDocument* doc = pane_.document();
        const int rows = pane_.viewport()->height() / std::max(1, pane_.fontMetrics().lineSpacing()) + 1;
        const int top = pane_.verticalScrollBar()->value();
        QTextBlock b = doc->findBlockByLineNumber(std::max(0, top - rows));
        QTextBlock last = doc->findBlockByLineNumber(top + 2 * rows);
        if (!last.isValid()) last = doc->lastBlock();
        const QTextCursor current = pane_.textCursor();
        QTextCharFormat other, chosen;
        other.setBackground(QColor(255, 235, 120));
        other.setForeground(Qt::black);
        chosen.setBackground(QColor(255, 150, 50));
        chosen.setForeground(Qt::black);
        for (; b.isValid() && marks.size() < MostHighlights; b = b.next()) {
            ForEachMatch(b.text(), text, [&](int at) {
                if (marks.size() >= MostHighlights) return;
                QTextCursor c(b);
                c.setPosition(b.position() + at);
                c.setPosition(b.position() + at + static_cast<int>(text.size()), QTextCursor::KeepAnchor);
                const bool isCurrent = c.selectionStart() == current.selectionStart() &&
                                       c.selectionEnd() == current.selectionEnd();
                marks.append({c, isCurrent ? chosen : other});
            });
            if (b == last) break;
        }
    }
    // The same marks again would have the pane repaint them for nothing.
    const auto same = [](const QTextEdit::ExtraSelection& a, const QTextEdit::ExtraSelection& b) {
        return a.cursor.selectionStart() == b.cursor.selectionStart() &&
               a.cursor.selectionEnd() == b.cursor.selectionEnd() && a.format == b.format;
    };
    if (marks.size() == shown_.size() && std::equal(marks.begin(), marks.end(), shown_.begin(), same)) return;
    shown_ = marks;
    pane_.setExtraSelections(marks);
}

bool TermFindBar::eventFilter(QObject* watched, QEvent* event) {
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
