#pragma once
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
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
        // Only text in and after what was the last line changed (a highlighter marking the
        // lines it coloured counts their characters as taken away and put back).
        if (added <= 0 || added > MostLinesAdded || first.blockNumber() != before - 1) {
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
            return;
        }
        // The rows that line filled as last painted; the new lines must fill at least as many,
        // or an old row below them would stay on screen.
        const QTextLayout* old = first.layout();
        const qreal oldHeight = old && old->lineCount() > 0 ? old->boundingRect().height() : 0;
        {
            const QSignalBlocker quiet(this); // the whole pane's repaint
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        }
        emit documentSizeChanged(documentSize());
        qreal height = 0;
        for (QTextBlock b = first; b.isValid() && height < oldHeight; b = b.next())
            height += blockBoundingRect(b).height();
        if (height < oldHeight) {
            emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
            return;
        }
        for (QTextBlock b = first; b.isValid(); b = b.next())
            emit updateBlock(b);
    }

private:
    int blocks_;
};

// Gives a pane a document with this layout; call before anything else is set on its document.
inline void UseAppendLayout(QPlainTextEdit& pane) {
    auto* doc = new QTextDocument(&pane);
    auto* layout = new AppendLayout(doc);
    doc->setDocumentLayout(layout);
    doc->setDefaultFont(pane.font());
    layout->setPaintDevice(pane.viewport());
    pane.setDocument(doc);
}
