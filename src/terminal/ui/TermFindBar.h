#pragma once
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

// The find bar over the terminal pane: Enter finds the next match, Shift+Enter the one before,
// every match is highlighted, Escape closes the bar. Keys typed here stay here: the board never
// sees them.
class TermFindBar : public QWidget {
public:
    TermFindBar(QPlainTextEdit& pane, QWidget* parent);

    void Open();  // shows the bar, its field focused with the last text selected
    void Close(); // hides it, removes the highlights and gives the pane the keys again
    // From the current match (or the caret) to the next or previous one, round the end; false
    // when the text is nowhere in the pane.
    bool Find(bool backward);
    int MatchCount() const { return matches_; }

    QLineEdit* txtFind = nullptr;
    QLabel* lblMatches = nullptr;

    static constexpr int MostHighlights = 2000; // beyond them the count is still told

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Highlight();

    QPlainTextEdit& pane_;
    int matches_ = 0;
};
