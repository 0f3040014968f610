#include "editor/ui/ColourLayer.h"
#include "editor/ui/PaneBlockData.h"
#include "platform/qt/QtColours.h"

#include <QEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace {

// The colouring's one byte for a character: Latin-1 as it is, anything beyond as a printable
// stand-in, so that positions stay one to one with the pane's.
char ColouringByte(QChar c) {
    const char16_t u = c.unicode();
    if (u == QChar::LineSeparator) return '\v';
    return u <= 0xFF ? static_cast<char>(u) : '\xBF';
}

// Past this many changed paragraphs all are coloured again as they come into view.
constexpr int ColourAtOnce = 200;

} // namespace

ColourLayer::ColourLayer(QPlainTextEdit& pane, const WordTypeTable& table,
                         const LibraryWordTest& isLibraryWord)
    : QObject(&pane), pane_(pane), viewport_(pane.viewport()), table_(table), isLibraryWord_(isLibraryWord) {
    viewport_->installEventFilter(this);
    connect(pane_.document(), &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { Changed(from, added); });
}

void ColourLayer::Recolour() {
    ++generation_;
    pane_.viewport()->update();
}

void ColourLayer::Changed(int from, int added) {
    // Coloured before the document lays the changed paragraphs out, so that each is laid out
    // once, in its new look. A line end closes every comment and string, so no other line
    // changes its colours.
    const QTextDocument& doc = *pane_.document();
    const QTextBlock first = doc.findBlock(from), last = doc.findBlock(from + added);
    // More than that (a file opened, a large paste) waits to be coloured as it comes into view.
    const int lastNumber = last.isValid() ? last.blockNumber() : doc.blockCount() - 1;
    if (lastNumber - first.blockNumber() >= ColourAtOnce) {
        ++generation_;
        return;
    }
    for (QTextBlock b = first; b.isValid(); b = b.next()) {
        Colour(b);
        if (b == last) break;
    }
}

bool ColourLayer::Colour(QTextBlock& block) {
    PaneBlockData::Made(block).colouredIn = generation_;
    QList<QTextLayout::FormatRange> formats = FormatsFor(block);
    QTextLayout* layout = block.layout();
    if (formats.isEmpty() && layout->formats().isEmpty()) return false;
    layout->setFormats(formats);
    return true;
}

QList<QTextLayout::FormatRange> ColourLayer::FormatsFor(const QTextBlock& block) const {
    QList<QTextLayout::FormatRange> out;
    if (shownPlain && shownPlain(block)) return out;
    const QString shown = block.text();
    std::string text;
    text.reserve(static_cast<std::size_t>(shown.size()) + 2);
    for (QChar c : shown)
        text += ColouringByte(c);
    const int length = static_cast<int>(text.size());
    // The line end colours the line's last word; the text's last line has none.
    if (block.next().isValid()) text += "\r\n";
    // Every line starts afresh: the whole-text pass closes whatever is open at a line end.
    ColouringState state;
    const std::vector<ColourRun> runs = ColourAll(text, state, ColouringRules{table_, isLibraryWord_});
    const QPalette palette = pane_.palette();
    std::size_t i = 0;
    while (i < runs.size()) {
        // Neighbouring runs of the same look become one range.
        ColourRun run = runs[i++];
        while (i < runs.size() && runs[i].start == run.end && runs[i].style == run.style &&
               runs[i].colour == run.colour)
            run.end = runs[i++].end;
        run.end = std::min(run.end, length);
        if (run.end <= run.start) continue;
        // The text's own format already looks like this.
        if (run.style == Styles::None && run.colour == Colours::WindowText) continue;
        QTextLayout::FormatRange range;
        range.start = run.start;
        range.length = run.end - run.start;
        range.format = FormatOf(run.style, run.colour, palette);
        out.push_back(range);
    }
    return out;
}

void ColourLayer::ColourShown() {
    QTextDocument& doc = *pane_.document();
    // Every paragraph is at least a line high, so this many from the top fill the view.
    const int page = pane_.viewport()->height() / std::max(1, pane_.fontMetrics().lineSpacing()) + 2;
    QTextBlock b = pane_.cursorForPosition(QPoint(0, 0)).block();
    for (int n = 0; n < page && b.previous().isValid(); ++n)
        b = b.previous();
    int dirtyFrom = -1, dirtyTo = -1;
    for (int n = 0; b.isValid() && n < 3 * page; b = b.next(), ++n) {
        const PaneBlockData* data = PaneBlockData::Of(b);
        if (data && data->colouredIn == generation_) continue;
        if (!Colour(b)) continue; // no layout to redo
        if (dirtyFrom < 0) dirtyFrom = b.position();
        dirtyTo = b.position() + b.length();
    }
    // Lays the changed paragraphs out again with their new look; no edit, no undo step.
    if (dirtyFrom >= 0) doc.markContentsDirty(dirtyFrom, dirtyTo - dirtyFrom);
}

bool ColourLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == viewport_ && event->type() == QEvent::Paint) ColourShown();
    return QObject::eventFilter(watched, event);
}
