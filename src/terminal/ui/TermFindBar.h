#pragma once
#include "terminal/ui/MatchTally.h"

#include <QList>
#include <QString>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The find bar over the terminal pane: Enter finds the next match, Shift+Enter the one before,
// the matches in and near the view are highlighted and all of them counted, Escape closes the
// bar. Keys typed here stay here: the board never sees them.
class TermFindBar : public QWidget {
public:
    TermFindBar(QPlainTextEdit& pane, QWidget* parent);

    void Open();  // shows the bar, its field focused with the last text selected
    void Close(); // hides it, removes the highlights and gives the pane the keys again
    // From the current match (or the caret) to the next or previous one, round the end; false
    // when the text is nowhere in the pane.
    bool Find(bool backward);
    // As far as counted: the label says when the count is not whole yet.
    int MatchCount() const { return tally_.Count(); }

    QLineEdit* txtFind = nullptr;
    QLabel* lblMatches = nullptr;

    // Highlighted at most, in and a screenful either side of the view.
    static constexpr int MostHighlights = 2000;
    // Counting a full scrollback goes on in slices of this, between the window's other work.
    static constexpr int CountSliceMs = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged();
    void Refresh(); // the count and the highlights, after the pane or the text changed
    void ShowCount();
    void Highlight();

    QPlainTextEdit& pane_;
    MatchTally tally_;
    QTimer refresh_;
    QList<QTextEdit::ExtraSelection> shown_;
};
