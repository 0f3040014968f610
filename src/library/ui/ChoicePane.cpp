/*
 * Marks a word or a line as the current item of the pane and emits chosen when the user clicks or
 * presses Enter. The selection is the only record of the current item: Step reads it to find the
 * neighbour and replaces it with the new mark, and MarkItemUnder sets it from a click. With
 * nothing selected, Step starts from the caret instead. In Text mode the movement keys go on to
 * QTextEdit.
 */
#include "library/ui/ChoicePane.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>

namespace {

// Line ends count as blanks too, so a word never runs over into the next line. i must lie within
// the text.
bool IsBlankAt(const QString& text, int i) {
    return text.at(i).unicode() <= 32;
}

} // namespace

ChoicePane::ChoicePane(Steps steps, QWidget* parent) : QTextEdit(parent), steps_(steps) {
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setTabChangesFocus(true);
    setFocusPolicy(Qt::StrongFocus);
    // Has to follow setReadOnly, which chooses interaction flags of its own.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Every button chooses, so there is no context menu to get in the way.
    setContextMenuPolicy(Qt::NoContextMenu);
}

void ChoicePane::mousePressEvent(QMouseEvent* event) {
    QTextCursor c = cursorForPosition(event->position().toPoint());
    // The cursor goes in by value, so c still holds the clicked position for the signal, not an
    // end of the marked item. The mark is set first, so receivers already find it.
    MarkItemUnder(c);
    event->accept();
    emit chosen(c.position(), true);
}

// A clicked item is marked as a step of the keys would mark it, so the keys go on from there.
void ChoicePane::MarkItemUnder(QTextCursor c) {
    c.clearSelection();
    // A block's length counts its line end, so an empty line has length 1 and gets no mark. A line
    // "DUP" at position 10 has length 4 and is marked from 10 to 13.
    if (steps_ == Steps::Lines && c.block().length() > 1) {
        c.setPosition(c.block().position());
        c.setPosition(c.block().position() + c.block().length() - 1, QTextCursor::KeepAnchor);
    } else if (steps_ == Steps::Words) {
        const QString text = toPlainText();
        const int length = static_cast<int>(text.size());
        // Grows both ways from the click. In "AB CD" position 2 marks AB and position 3 marks CD;
        // between two blanks nothing grows and only the caret is placed.
        int start = c.position(), end = c.position();
        while (start > 0 && !IsBlankAt(text, start - 1))
            --start;
        while (end < length && !IsBlankAt(text, end))
            ++end;
        if (end > start) {
            c.setPosition(start);
            c.setPosition(end, QTextCursor::KeepAnchor);
        }
    }
    setTextCursor(c);
}

void ChoicePane::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Reports the caret: after a step that is the end of a marked word, or the start of a
        // marked line.
        emit chosen(textCursor().position(), false);
        return;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (steps_ == Steps::Text || (steps_ == Steps::Lines && event->key() == Qt::Key_Left)) break;
        // The result is not needed: with no item that way the key is used up and the mark stays.
        Step(-1);
        return;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (steps_ == Steps::Text || (steps_ == Steps::Lines && event->key() == Qt::Key_Right)) break;
        Step(+1);
        return;
    case Qt::Key_Home:
        if (steps_ == Steps::Text) break;
        SelectItemAt(0);
        return;
    case Qt::Key_End:
        if (steps_ == Steps::Text) break;
        SelectItemAt(document()->characterCount());
        Step(-1);
        return;
    default:
        break;
    }
    QTextEdit::keyPressEvent(event);
}

void ChoicePane::SelectItemAt(int pos) {
    QTextCursor c = textCursor();
    c.clearSelection();
    // characterCount includes the final line end, so the last valid position is one less.
    c.setPosition(std::clamp(pos, 0, document()->characterCount() - 1));
    setTextCursor(c);
    Step(+1);
}

// Selects the next (+1) or previous (-1) item; false when there is none that way.
bool ChoicePane::Step(int direction) {
    QTextCursor c = textCursor();
    if (steps_ == Steps::Lines) {
        QTextBlock block = c.block();
        // Without a selection the caret's own line is the first candidate; with one, that line is
        // marked already and the search begins beside it.
        if (c.hasSelection()) block = direction > 0 ? block.next() : block.previous();
        while (block.isValid() && block.length() <= 1)
            block = direction > 0 ? block.next() : block.previous();
        if (!block.isValid()) return false;
        // The caret at the line's start, so that a line wider than the pane shows its start.
        c.setPosition(block.position() + block.length() - 1);
        c.setPosition(block.position(), QTextCursor::KeepAnchor);
        setTextCursor(c);
        return true;
    }
    const QString text = toPlainText();
    const int length = static_cast<int>(text.size());
    int start = -1;
    if (direction > 0) {
        // With AB marked in "AB  CD", i goes from 2 over the blanks to 4, and CD is marked from 4
        // to 6. If a selection ends inside a word, the rest of that word is passed over first.
        int i = c.hasSelection() ? c.selectionEnd() : c.position();
        while (i < length && !IsBlankAt(text, i) && c.hasSelection())
            ++i;
        while (i < length && IsBlankAt(text, i))
            ++i;
        if (i < length) start = i;
    } else {
        // Back from CD, i starts at 3, crosses the blanks to 1 and stops at 0, the start of AB.
        // From AB itself i is -1 and start stays unset.
        int i = (c.hasSelection() ? c.selectionStart() : c.position()) - 1;
        while (i >= 0 && IsBlankAt(text, i))
            --i;
        while (i > 0 && !IsBlankAt(text, i - 1))
            --i;
        if (i >= 0) start = i;
    }
    // Leaves before setTextCursor, so the old mark survives at either end of the text.
    if (start < 0) return false;
    int end = start;
    while (end < length && !IsBlankAt(text, end))
        ++end;
    c.setPosition(start);
    c.setPosition(end, QTextCursor::KeepAnchor);
    setTextCursor(c);
    return true;
}
