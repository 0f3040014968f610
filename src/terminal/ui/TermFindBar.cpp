#include "terminal/ui/TermFindBar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>

TermFindBar::TermFindBar(QPlainTextEdit& pane, QWidget* parent) : QWidget(parent), pane_(pane) {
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
    // Typing searches on from where the current match starts, so the match grows in place.
    connect(txtFind, &QLineEdit::textEdited, this, [this] {
        QTextCursor c = pane_.textCursor();
        c.setPosition(c.selectionStart());
        pane_.setTextCursor(c);
        Find(false);
    });
    txtFind->installEventFilter(this);
    hide();
}

void TermFindBar::Open() {
    show();
    txtFind->setFocus(Qt::ShortcutFocusReason);
    txtFind->selectAll();
    if (!txtFind->text().isEmpty()) Highlight();
}

void TermFindBar::Close() {
    hide();
    pane_.setExtraSelections({});
    lblMatches->clear();
    pane_.setFocus(Qt::OtherFocusReason);
}

bool TermFindBar::Find(bool backward) {
    const QString text = txtFind->text();
    Highlight();
    if (text.isEmpty() || matches_ == 0) return false;
    QTextDocument* doc = pane_.document();
    const QTextDocument::FindFlags flags =
        backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    QTextCursor from = pane_.textCursor();
    QTextCursor found = doc->find(text, from, flags);
    if (found.isNull()) { // round the end
        QTextCursor edge(doc);
        edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
        found = doc->find(text, edge, flags);
    }
    if (found.isNull()) return false;
    pane_.setTextCursor(found);
    pane_.ensureCursorVisible();
    Highlight(); // the current match stands out from the others
    return true;
}

void TermFindBar::Highlight() {
    const QString text = txtFind->text();
    QList<QTextEdit::ExtraSelection> marks;
    matches_ = 0;
    if (!text.isEmpty()) {
        QTextDocument* doc = pane_.document();
        const QTextCursor current = pane_.textCursor();
        QTextCharFormat other, chosen;
        other.setBackground(QColor(255, 235, 120));
        other.setForeground(Qt::black);
        chosen.setBackground(QColor(255, 150, 50));
        chosen.setForeground(Qt::black);
        for (QTextCursor c = doc->find(text, 0); !c.isNull(); c = doc->find(text, c)) {
            ++matches_;
            if (marks.size() < MostHighlights) {
                const bool isCurrent = c.selectionStart() == current.selectionStart() &&
                                       c.selectionEnd() == current.selectionEnd();
                marks.append({c, isCurrent ? chosen : other});
            }
        }
    }
    pane_.setExtraSelections(marks);
    lblMatches->setText(text.isEmpty()  ? QString()
                        : matches_ == 1 ? "1 match"
                                        : QString("%1 matches").arg(matches_));
    lblMatches->setAccessibleName(lblMatches->text());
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
