#include "terminal/ui/MatchTally.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

MatchTally::MatchTally(QTextDocument& document) : doc_(document) {
    doc_.documentLayout(); // a document tells of its changes only once it has a layout
    connect(&doc_, &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { Changed(from, removed, added); });
}

void MatchTally::SetText(const QString& text) {
    text_ = text;
    runs_.clear();
    if (!text.isEmpty()) runs_.push_back({});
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

bool MatchTally::Settle(int budgetMs) {
    if (runs_.empty()) return true;
    Tidy();
    QElapsedTimer spent;
    spent.start();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i].stale) continue;
        if (spent.elapsed() >= budgetMs) return false;
        const QTextBlock end = i + 1 < runs_.size() ? doc_.findBlock(runs_[i + 1].start) : QTextBlock();
        int count = 0, paragraphs = 0;
        for (QTextBlock b = doc_.findBlock(runs_[i].start); b.isValid() && b != end;
             b = b.next(), ++paragraphs) {
            if (paragraphs == RunParagraphs) { // the rest is a run of its own
                runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Run{b.position()});
                break;
            }
            ForEachMatch(b.text(), text_, [&count](int) { ++count; });
        }
        runs_[i].count = count;
        runs_[i].stale = false;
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
