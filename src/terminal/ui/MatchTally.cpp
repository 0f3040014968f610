#include "terminal/ui/MatchTally.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <climits>

MatchTally::MatchTally(QTextDocument& document) : doc_(document) {
    doc_.documentLayout(); // a document tells of its changes only once it has a layout
    connect(&doc_, &QTextDocument::contentsChange, this,
            [this](int from, int, int added) { Changed(from, added); });
}

void MatchTally::SetText(const QString& text) {
    text_ = text;
    runs_.clear();
    if (text.isEmpty()) return;
    runs_.push_back({QTextCursor(&doc_)});
    // Text put in where a run starts belongs to that run, not to the one before.
    runs_.back().start.setKeepPositionOnInsert(true);
}

int MatchTally::RunEnd(std::size_t i) const {
    return i + 1 < runs_.size() ? runs_[i + 1].start.position() : INT_MAX;
}

// The runs the change touched, in the document as it is now: the one that held `from` (which may
// end there, when what followed it went) up to the one that holds the last character added.
void MatchTally::Changed(int from, int added) {
    if (runs_.empty()) return;
    auto first = std::lower_bound(runs_.begin(), runs_.end(), from,
                                  [](const Run& r, int at) { return r.start.position() < at; });
    if (first != runs_.begin()) --first;
    for (auto r = first; r != runs_.end() && r->start.position() <= from + added; ++r)
        r->stale = true;
}

// Runs start at the start of a paragraph, each at its own: a change may have left a start inside
// a paragraph (line ends taken away) or several on one place (whole runs taken away).
void MatchTally::Tidy() {
    std::vector<Run> kept;
    kept.reserve(runs_.size());
    for (Run& r : runs_) {
        if (r.stale) {
            const int before = r.start.position();
            r.start.movePosition(QTextCursor::StartOfBlock);
            if (r.start.position() != before && !kept.empty()) kept.back().stale = true;
        }
        if (!kept.empty() && kept.back().start.position() >= r.start.position()) {
            kept.back().stale = true;
            continue;
        }
        kept.push_back(std::move(r));
    }
    if (!kept.empty() && kept.front().start.position() != 0) {
        kept.front().start.setPosition(0);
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
        const int end = RunEnd(i);
        int count = 0, paragraphs = 0;
        for (QTextBlock b = doc_.findBlock(runs_[i].start.position()); b.isValid() && b.position() < end;
             b = b.next(), ++paragraphs) {
            if (paragraphs == RunParagraphs) { // the rest is a run of its own
                Run rest{QTextCursor(&doc_)};
                rest.start.setPosition(b.position());
                rest.start.setKeepPositionOnInsert(true);
                runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, std::move(rest));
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
