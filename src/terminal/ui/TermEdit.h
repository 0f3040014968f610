#pragma once
#include "terminal/ui/TermScreen.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <functional>

// The terminal pane's edit control. Everything that would insert text from the clipboard or a
// drop (Ctrl+V, Shift+Insert, the context menu's Paste, a middle click) passes `paste` first,
// which takes the text when it goes to the board instead; the context menu is built by `menu`.
class TermEdit : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    std::function<bool(const QString&)> paste; // true: taken, not to be inserted
    std::function<QMenu*(const QPoint&)> menu; // the pane's context menu at a point, caller owns

protected:
    // Copy, drag and the X selection all come here: the pane's soft breaks are not the board's.
    QMimeData* createMimeDataFromSelection() const override {
        auto* mime = new QMimeData;
        mime->setText(TermScreen::SelectedText(textCursor()));
        return mime;
    }
    void insertFromMimeData(const QMimeData* source) override {
        if (paste && source->hasText() && paste(source->text())) return;
        QPlainTextEdit::insertFromMimeData(source);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        QMenu* m = menu ? menu(event->pos()) : createStandardContextMenu(event->pos());
        m->setAttribute(Qt::WA_DeleteOnClose);
        m->popup(event->globalPos());
    }
};
