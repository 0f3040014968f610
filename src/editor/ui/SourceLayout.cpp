#include "editor/ui/SourceLayout.h"
#include "editor/ui/PaneBlockData.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <climits>
#include <cmath>
#include <limits>

namespace {

// Time one share of the search for the widest row may take from the event loop.
constexpr qint64 SearchShareNs = 2'000'000;

const QRectF Everything(0., 0., 1000000000., 1000000000.);

} // namespace

SourceLayout::SourceLayout(QTextDocument* document) : QPlainTextDocumentLayout(document) {
    search_.setSingleShot(true);
    connect(&search_, &QTimer::timeout, this, [this] {
        if (!FindWidestStep(SearchShareNs)) search_.start(0);
    });
}

void SourceLayout::FollowTextWidth() const {
    // Qt's relayout at a new width, or at a new wrap mode, sets its widest row to the width and
    // clears every layout without a word to this one; that width is the base's frame width, as
    // the base's own widest row never moves from it here.
    const qreal width = QPlainTextDocumentLayout::frameBoundingRect(nullptr).width();
    const QTextOption::WrapMode wrap = document()->defaultTextOption().wrapMode();
    if (width == textWidth_ && wrap == wrap_) return;
    textWidth_ = width;
    wrap_ = wrap;
    ++round_;
    widest_ = width;
    stale_ = false;
    searchAt_ = -1;
    search_.stop();
}

QSizeF SourceLayout::documentSize() const {
    FollowTextWidth();
    return {widest_, static_cast<qreal>(document()->lineCount())};
}

QRectF SourceLayout::frameBoundingRect(QTextFrame*) const {
    FollowTextWidth();
    return {0, 0, qMax(textWidth_, widest_), qreal(INT_MAX)};
}

QRectF SourceLayout::blockBoundingRect(const QTextBlock& block) const {
    if (!block.isValid()) return {};
    FollowTextWidth();
    QTextLayout* layout = block.layout();
    if (!layout->lineCount()) const_cast<SourceLayout*>(this)->LayOut(block);
    QRectF r;
    if (block.isVisible()) {
        r = QRectF(QPointF(0, 0), layout->boundingRect().bottomRight());
        if (layout->lineCount() == 1) r.setWidth(qMax(r.width(), layout->lineAt(0).naturalTextWidth()));
        const qreal margin = document()->documentMargin();
        r.adjust(0, 0, margin, 0);
        if (!block.next().isValid()) r.adjust(0, 0, 0, margin);
    }
    return r;
}

void SourceLayout::LayOut(const QTextBlock& block) {
    QTextDocument* doc = document();
    const qreal margin = doc->documentMargin();
    QTextLayout* layout = block.layout();
    const QTextOption option = doc->defaultTextOption();
    layout->setTextOption(option);
    int extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    const qreal available = (textWidth_ > 0 ? textWidth_ : qreal(INT_MAX)) - 2 * margin - extraMargin;
    qreal height = 0, width = 0;
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(available);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0) height += std::ceil(line.leading());
        width = qMax(width, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();

    const int linesBefore = doc->lineCount();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    bool sizeChanged = linesBefore != doc->lineCount();

    PaneBlockData& data = PaneBlockData::Made(block);
    const bool wasWidest = data.measuredIn == round_ && data.width >= widest_;
    data.measuredIn = round_;
    data.width = width;
    if (searchAt_ >= 0) found_ = qMax(found_, width);
    if (width > widest_) {
        widest_ = width;
        sizeChanged = true;
    } else if (wasWidest && width < widest_) {
        FindWidestLater();
    }
    if (sizeChanged) SizeChanged();
}

void SourceLayout::documentChanged(int from, int charsRemoved, int charsAdded) {
    FollowTextWidth();
    QTextDocument* doc = document();
    const int newBlockCount = doc->blockCount();
    const QTextBlock first = doc->findBlock(from);
    const QTextBlock last = doc->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    // An edit while the widest row is sought again waits for the next pause.
    if (stale_) FindWidestLater();

    bool visibilityChanged = false;
    if (first == last && newBlockCount == blockCount_) {
        if (first.isValid() && first.length()) {
            const qreal before = blockBoundingRect(first).height();
            LayOut(first);
            if (blockBoundingRect(first).height() == before) {
                emit updateBlock(first);
                return;
            }
        }
    } else {
        for (QTextBlock b = first; b.isValid(); b = b.next()) {
            // A width kept from before still tells whether the paragraph was the widest
            // when it is laid out again.
            b.clearLayout();
            if (b.isVisible() ? b.lineCount() == 0 : b.lineCount() > 0) {
                visibilityChanged = true;
                b.setLineCount(b.isVisible() ? 1 : 0);
            }
            if (b == last) break;
        }
    }

    if (newBlockCount != blockCount_ || visibilityChanged) {
        const int blockDiff = newBlockCount - blockCount_;
        // A paragraph taken out may have been the widest.
        if (blockDiff < 0) FindWidestLater();
        blockCount_ = newBlockCount;
        if (blockCount_ == 1) {
            // The one paragraph left is among the changed, to be laid out again.
            widest_ = 0;
            stale_ = false;
            searchAt_ = -1;
            search_.stop();
        }
        SizeChanged();
        if (blockDiff == 1 && last.blockNumber() == newBlockCount - 1) {
            // A paragraph added at the end: only the changed ones are painted again.
            for (QTextBlock b = first; b.isValid(); b = b.next()) {
                emit updateBlock(b);
                if (b == last) break;
            }
            return;
        }
    }
    emit update(Everything.translated(0, -doc->documentMargin()));
}

void SourceLayout::FindWidestLater() {
    stale_ = true;
    searchAt_ = -1;
    search_.start(QuietMs);
}

bool SourceLayout::FindWidestStep(qint64 budgetNs) {
    if (searchAt_ < 0) {
        searchAt_ = 0;
        found_ = 0;
    }
    QElapsedTimer clock;
    clock.start();
    int n = 0;
    for (QTextBlock b = document()->findBlockByNumber(searchAt_); b.isValid(); b = b.next(), ++searchAt_) {
        if ((++n & 255) == 0 && clock.nsecsElapsed() > budgetNs) return false;
        const PaneBlockData* data = PaneBlockData::Of(b);
        if (data && data->measuredIn == round_) found_ = qMax(found_, data->width);
    }
    searchAt_ = -1;
    stale_ = false;
    if (found_ != widest_) {
        widest_ = found_;
        SizeChanged();
    }
    return true;
}

void SourceLayout::SettleWidth() {
    if (!stale_) return;
    search_.stop();
    FindWidestStep(std::numeric_limits<qint64>::max());
}

void SourceLayout::SizeChanged() {
    // The pane's scroll bars, adjusted on this signal, lay paragraphs out themselves; their
    // changes are in what the pane reads when they are done.
    if (sizing_) return;
    sizing_ = true;
    emit documentSizeChanged(documentSize());
    sizing_ = false;
}
