#pragma once
#include <QPlainTextDocumentLayout>
#include <QTimer>

// The editor pane's document layout: the plain text layout's rows, heights and signals, with the
// document's widest row kept here. Qt's own, when the widest paragraph gets narrower (a typed
// letter takes the bold from a word), looks through every paragraph of the text for the next
// widest inside the key, giving each a layout object on the way: a quarter of a second and
// 130 MB the first time in a file of half a million lines, 30 ms at each time after. Here the
// width grows at once and, once the widest paragraph narrowed or went, is looked for again when
// the typing pauses, a few thousand paragraphs at a time, from the widths the paragraphs keep.
//
// Qt's own paragraph layout is never reached: its entry points that stay are ensureBlockLayout
// (not to be called on this layout) and the relayout at a new width, which only clears.
class SourceLayout : public QPlainTextDocumentLayout {
    Q_OBJECT
public:
    explicit SourceLayout(QTextDocument* document);

    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame* frame) const override;
    QRectF blockBoundingRect(const QTextBlock& block) const override;

    // Whether the widest row is known, rather than waiting to be looked for again.
    bool WidthSettled() const { return !stale_; }
    // Looks for it now, all at once.
    void SettleWidth();

    // Quiet time after the last edit before the widest row is looked for again.
    static constexpr int QuietMs = 300;

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    void LayOut(const QTextBlock& block);
    // Starts a new round of widths when the pane gave the document a new width or wrap mode.
    void FollowTextWidth() const;
    void FindWidestLater();
    // Looks through the next share of paragraphs; true when all were seen.
    bool FindWidestStep(qint64 budgetNs);
    void SizeChanged();

    // The width the pane lays the text out to, as it last set it (0: no limit), and how.
    mutable qreal textWidth_ = 0;
    mutable QTextOption::WrapMode wrap_ = QTextOption::WrapAtWordBoundaryOrAnywhere;
    // Widths measured in an older round are not the paragraphs' widths now.
    mutable quint32 round_ = 1;
    mutable qreal widest_ = 0;
    mutable bool stale_ = false; // widest_ may be wider than any paragraph now
    int blockCount_ = 1;
    bool sizing_ = false;
    // The search for the widest row: the next paragraph to look at (-1: not searching), the
    // widest seen so far.
    mutable int searchAt_ = -1;
    qreal found_ = 0;
    mutable QTimer search_;
};
