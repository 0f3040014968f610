#pragma once
#include "terminal/ui/MatchTally.h"

#include <QColor>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The find bar over the terminal pane: Enter finds the next match, Shift+Enter the one before,
// the matches are marked and counted, Escape closes the bar. Keys typed here stay here: the board
// never sees them.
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

    // What the matches are marked with, under the pane's text.
    QColor MarkColour() const;

    // Runs when a search has moved the pane's view.
    std::function<void()> viewMoved;

    QLineEdit* txtFind = nullptr;
    QLabel* lblMatches = nullptr;

    // Counting a full scrollback goes on in slices of this, between the window's other work.
    static constexpr int CountSliceMs = 10;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TextChanged();
    bool FindFrom(int from, bool backward);
    void Refresh(); // the count, after the pane or the text changed
    void ShowCount();
    void PaintMarks(const QRect& area);

    QPlainTextEdit& pane_;
    MatchTally tally_;
    QTimer refresh_;
};
