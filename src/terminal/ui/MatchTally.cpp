#include "terminal/ui/MatchTally.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

MatchTally::MatchTally(QTextDocument& document) : doc_(document) {
    doc_.documentLayout(); // a document tells of its changes only once it has a layout
    connect(&doc_, &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { Changed(from, removed, added); });
}

void MatchTally::SetText(const QString& text) {
    // A longer text that holds the one before, as typing makes it, matches nowhere the one
    // before did not: the runs without a match need no counting again.
    if (!text_.isEmpty() && !runs_.empty() && text.contains(text_, Qt::CaseInsensitive)) {
        text_ = text;
        for (Run& r : runs_)
            r.stale = r.stale || r.count > 0;
        return;
    }
    text_ = text;
    runs_.clear();
    if (text.isEmpty()) return;
    // Cut into runs without reading the text, so that a search need not count all of it first.
    int paragraphs = 0;
    for (QTextBlock b = doc_.begin(); b.isValid(); b = b.next())
        if (paragraphs++ % RunParagraphs == 0) runs_.push_back({b.position()});
}

// The runs the change touched: the one that held `from` (which may end there, when what followed
// it went) up to the one that holds the last character added. Text put in where a run starts
// belongs to that run, not to the one before.
void MatchTally::Changed(int from, int removed, int added) {
    if (runs_.empty()) return;
    std::size_t first = 0;
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        Run& r = runs_[i];
        if (r.start > from + removed)
            r.start += added - removed;
        else if (r.start > from)
            r.start = from; // its start went
        if (r.start < from) first = i;
    }
    for (std::size_t i = first; i < runs_.size() && runs_[i].start <= from + added; ++i)
        runs_[i].stale = true;
}

// Runs start at the start of a paragraph, each at its own: a change may have left a start inside
// a paragraph (line ends taken away) or several on one place (whole runs taken away).
void MatchTally::Tidy() {
    std::vector<Run> kept;
    kept.reserve(runs_.size());
    for (Run r : runs_) {
        if (r.stale) {
            const int paragraph = doc_.findBlock(r.start).position();
            if (paragraph != r.start && !kept.empty()) kept.back().stale = true;
            r.start = paragraph;
        }
        if (!kept.empty() && kept.back().start >= r.start) {
            kept.back().stale = true;
            continue;
        }
        kept.push_back(r);
    }
    if (!kept.empty() && kept.front().start != 0) {
        kept.front().start = 0;
        kept.front().stale = true;
    }
    runs_ = std::move(kept);
}

int MatchTally::RunEnd(std::size_t i) const {
    return i + 1 < runs_.size() ? runs_[i + 1].start : doc_.characterCount() - 1;
}

// A run's text as one string, its paragraphs apart by a separator no text to find holds; read
// whole, it costs far less than a string for each paragraph.
QString MatchTally::RunText(std::size_t i) const {
    QTextCursor c(&doc_);
    c.setPosition(runs_[i].start);
    c.setPosition(RunEnd(i), QTextCursor::KeepAnchor);
    return c.selectedText();
}

void MatchTally::CountRun(std::size_t i) {
    int count = 0;
    ForEachMatch(RunText(i), text_, [&count](int) { ++count; });
    runs_[i].count = count;
    runs_[i].stale = false;
}

bool MatchTally::Settle(int budgetMs) {
    if (runs_.empty()) return true;
    Tidy();
    QElapsedTimer spent;
    spent.start();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i].stale) continue;
        if (spent.elapsed() >= budgetMs) return false;
        // A run grown past its size (the newest output) is cut where its size ends.
        QTextBlock b = doc_.findBlock(runs_[i].start);
        for (int n = 0; n < RunParagraphs && b.isValid(); ++n)
            b = b.next();
        if (b.isValid() && b.position() < RunEnd(i))
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Run{b.position()});
        CountRun(i);
    }
    return true;
}

int MatchTally::Count() const {
    int n = 0;
    for (const Run& r : runs_)
        if (!r.stale) n += r.count;
    return n;
}

bool MatchTally::Whole() const {
    return std::none_of(runs_.begin(), runs_.end(), [](const Run& r) { return r.stale; });
}

int MatchTally::Next(int from, bool backward) {
    if (runs_.empty()) return -1;
    Tidy();
    const auto holding =
        std::upper_bound(runs_.begin(), runs_.end(), from, [](int at, const Run& r) { return at < r.start; });
    const std::size_t at =
        holding == runs_.begin() ? 0 : static_cast<std::size_t>(holding - runs_.begin()) - 1;
    const std::size_t n = runs_.size();
    // Every run once from the one holding `from`, round the end, and that one again from the
    // other side.
    for (std::size_t step = 0; step <= n; ++step) {
        const std::size_t i = backward ? (at + n - step % n) % n : (at + step) % n;
        const bool wrapped = step == n;
        if (runs_[i].stale) CountRun(i);
        if (runs_[i].count == 0) continue;
        int found = -1;
        const int start = runs_[i].start;
        ForEachMatch(RunText(i), text_, [&](int m) {
            const int p = start + m;
            if (backward) {
                if (step == 0 ? p < from : (!wrapped || p >= from)) found = p;
            } else if (found < 0 && (step == 0 ? p >= from : (!wrapped || p < from))) {
                found = p;
            }
        });
        if (found >= 0) return found;
    }
    return -1;
}
