#pragma once
#include "platform/qt/PaneLayout.h"

#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QWidget>
#include <utility>

// The layout of a pane that grows at its end (the board's output, the messages). Qt's plain text
// layout repaints only the new line when one line is added after the last, but the whole pane
// when several are, which is what each paced update of such a pane adds: at the bottom the pane
// then scrolls what it showed up and paints the new lines, and scrolled back it paints nothing.
// Every other change is Qt's own.
class AppendLayout : public QPlainTextDocumentLayout {
public:
    explicit AppendLayout(QTextDocument* document)
        : QPlainTextDocumentLayout(document), blocks_(document->blockCount()) {}

    // More lines than this at once are most of a screen or more: the whole pane then repaints.
    static constexpr int MostLinesAdded = 200;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override {
        QTextDocument* doc = document();
        const int before = std::exchange(blocks_, doc->blockCount());
        const int added = blocks_ - before;
        const QTextBlock first = doc->findBlock(from);
        const auto* view = dynamic_cast<const QWidget*>(paintDevice());
        const QTextLayout* old = first.layout();
        // Qt's own whole repaint unless only text in and after what was the last line changed (a
        // highlighter marking the lines it coloured counts their characters as taken away and put
        // back), on a pane on screen (one that is not paints nothing either way, and lays its lines
        // out once shown), and that line filled one row: one that filled several may now fill
        // fewer, and an old row below the new lines would stay on screen. (Laying the new lines
        // out here to measure them would lay out a pane that is not shown.)
        if (added <= 0 || added > MostLinesAdded || first.blockNumber() != before - 1 || !view ||
            !view->isVisible() || (old && old->lineCount() > 1)) {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            return;
        }
        {
            const QSignalBlocker quiet(this); // the whole pane's repaint
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        }
        emit documentSizeChanged(documentSize());
        for (QTextBlock b = first; b.isValid(); b = b.next())
            emit updateBlock(b);
    }

private:
    int blocks_;
};

// Gives a pane a document with this layout; call before anything else is set on its document.
inline void UseAppendLayout(QPlainTextEdit& pane) {
    GiveOwnLayout<AppendLayout>(pane);
}
