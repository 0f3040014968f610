#pragma once
#include <QTextCursor>
#include <QTextEdit>

// A read-only rich-text pane whose items are chosen by a click or, from the keyboard, by the
// arrow keys and Enter. Tab leaves the pane.
class ChoicePane : public QTextEdit {
    Q_OBJECT
public:
    // Words: the arrow keys step from word to word (the initials of the index pane). Lines: Up
    // and Down step from line to line (the word pane). Text: the keys move the caret as usual.
    enum class Steps { Words, Lines, Text };
    ChoicePane(Steps steps, QWidget* parent);

    // Selects the item at or after Qt position pos, as a step of the keys would.
    void SelectItemAt(int pos);

signals:
    // The caret position (Qt's count) that a mouse press set, or the caret at Enter.
    void chosen(int qtPosition, bool byMouse);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool Step(int direction);
    void MarkItemUnder(QTextCursor c);
    Steps steps_;
};
