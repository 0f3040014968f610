#include "terminal/ui/MatchTally.h"

#include <QAbstractTextDocumentLayout>
#include <QElapsedTimer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

MatchTally::MatchTally(QTextDocument& document, int continued) : doc_(document), continued_(continued) {
    doc_.documentLayout(); // a document tells of its changes only once it has a layout
    connect(&doc_, &QTextDocument::contentsChange, this,
            [this](int from, int removed, int added) { Changed(from, removed, added); });
}

bool MatchTally::Continues(const QTextBlock& b) const {
    return continued_ != NoneContinue && b.isValid() && b.userState() == continued_ && b.blockNumber() > 0;
}

void MatchTally::SetText(const QString& text) {
    // A longer text that holds the one before, as typing makes it, matches nowhere the one
    // before did not: the runs without a match need no counting again (nor does what they
    // reach into the next run, which is less than before).
    if (!text_.isEmpty() && !runs_.empty() && text.contains(text_, Qt::CaseInsensitive)) {
        text_ = text;
        // Nor do those that a match of the one before runs into or out of, which is the only way
        // a match of the new one can.
        std::vector<bool> again(runs_.size());
        for (std::size_t i = 0; i < runs_.size(); ++i) {
            const Run& r = runs_[i];
            again[i] = r.stale || r.count > 0 || r.spill > 0 || (i > 0 && runs_[i - 1].spill > 0) ||
                       (i + 1 < runs_.size() && runs_[i + 1].count > 0 &&
                        Continues(doc_.findBlock(runs_[i + 1].start)));
        }
        for (std::size_t i = 0; i < runs_.size(); ++i)
            runs_[i].stale = again[i];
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
// belongs to that run, not to the one before; the one before reads the first characters of it
// when the two are one line.
void MatchTally::Changed(int from, int removed, int added) {
    ForgetWhole();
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
    if (first > 0 && from - runs_[first].start < text_.size()) runs_[first - 1].stale = true;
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

std::size_t MatchTally::Holding(int position) const {
    const auto after = std::upper_bound(runs_.begin(), runs_.end(), position,
                                        [](int at, const Run& r) { return at < r.start; });
    return after == runs_.begin() ? 0 : static_cast<std::size_t>(after - runs_.begin()) - 1;
}

int MatchTally::RunEnd(std::size_t i) const {
    return i + 1 < runs_.size() ? runs_[i + 1].start : doc_.characterCount() - 1;
}

// A run's text in one piece costs far less than a string for each paragraph, and the whole
// document's in one piece far less again than its runs' one by one; its paragraphs stand apart by
// a separator no text to find holds.
MatchTally::RunText MatchTally::TextOf(std::size_t i) const {
    const int start = runs_[i].start, end = RunEnd(i);
    RunText t;
    if (readWhole_) {
        t.text = QStringView(whole_).mid(start, end - start);
    } else {
        QTextCursor c(&doc_);
        c.setPosition(start);
        c.setPosition(end, QTextCursor::KeepAnchor);
        t.owned = c.selectedText();
        t.text = t.owned;
    }
    t.own = static_cast<int>(t.text.size());
    if (continued_ == NoneContinue) return t;
    // The separators before the paragraphs that continue go; a character after one stands one
    // place further on in the document than in the text. (A block's position is a walk up the
    // document's tree, its state is not.)
    std::vector<int> gone;
    const QTextBlock next = i + 1 < runs_.size() ? doc_.findBlock(end) : QTextBlock();
    for (QTextBlock b = doc_.findBlock(start).next(); b.isValid() && b != next; b = b.next())
        if (b.userState() == continued_) gone.push_back(b.position() - 1 - start);
    const bool goesOn = next.isValid() && next.userState() == continued_ && next.position() == end;
    if (goesOn) gone.push_back(end - 1 - start);
    if (gone.empty()) return t;
    QString joined;
    joined.reserve(t.text.size() + text_.size());
    int from = 0;
    for (const int at : gone) {
        joined.append(t.text.mid(from, at - from));
        t.breaks.push_back(static_cast<int>(joined.size()));
        from = at + 1;
    }
    joined.append(t.text.mid(from));
    t.own = static_cast<int>(joined.size());
    // The end of the run's line is read on, as far as a match that starts here may reach; the
    // last break so far stands at the end of the run's own part.
    if (goesOn) {
        int need = static_cast<int>(text_.size()) - 1;
        for (QTextBlock b = next; need > 0 && b.isValid(); b = b.next()) {
            if (b != next) {
                if (!Continues(b)) break;
                t.breaks.push_back(static_cast<int>(joined.size()));
            }
            const QString part = b.text();
            joined.append(QStringView(part).left(need));
            need -= static_cast<int>(std::min<qsizetype>(need, part.size()));
        }
    }
    t.owned = std::move(joined);
    t.text = t.owned;
    return t;
}

void MatchTally::ReadWhole() {
    if (readWhole_) return;
    whole_ = doc_.toRawText();
    readWhole_ = true;
}

void MatchTally::ForgetWhole() {
    whole_ = QString();
    readWhole_ = false;
}

// Where the first match of a run may start: past what the last match of the run before reaches
// into it, when the two are one line. Those before it are counted first where need be, the
// oldest first.
int MatchTally::Skip(std::size_t i) {
    if (i == 0 || !Continues(doc_.findBlock(runs_[i].start))) return 0;
    std::size_t j = i - 1;
    while (j > 0 && runs_[j].stale && Continues(doc_.findBlock(runs_[j].start)))
        --j;
    for (; j < i; ++j)
        if (runs_[j].stale) Scan(j);
    return std::max(0, runs_[i - 1].spill);
}

void MatchTally::Scan(std::size_t i, const std::function<void(int start)>& found) {
    const int skip = Skip(i);
    const RunText t = TextOf(i);
    const int size = static_cast<int>(text_.size());
    const int start = runs_[i].start;
    int count = 0, reach = skip;
    std::size_t before = 0; // breaks before the match
    ForEachMatch(
        t.text, text_,
        [&](int m) {
            if (m >= t.own) return;
            ++count;
            reach = m + size;
            if (!found) return;
            while (before < t.breaks.size() && t.breaks[before] <= m)
                ++before;
            found(start + m + static_cast<int>(before));
        },
        skip);
    Run& r = runs_[i];
    r.count = count;
    r.stale = false;
    if (const int spill = std::max(0, reach - t.own); spill != r.spill) {
        r.spill = spill;
        if (i + 1 < runs_.size()) runs_[i + 1].stale = true; // its first match may start elsewhere now
    }
}

bool MatchTally::Settle(int budgetMs) {
    if (runs_.empty()) return true;
    Tidy();
    QElapsedTimer spent;
    spent.start();
    const auto stale = std::count_if(runs_.begin(), runs_.end(), [](const Run& r) { return r.stale; });
    if (static_cast<std::size_t>(stale) * WholeShare >= runs_.size()) ReadWhole();
    for (std::size_t i = 0; i < runs_.size(); ++i) {
        if (!runs_[i].stale) continue;
        if (spent.elapsed() >= budgetMs) return false;
        // A run grown past its size (the newest output) is cut where its size ends.
        QTextBlock b = doc_.findBlock(runs_[i].start);
        for (int n = 0; n < RunParagraphs && b.isValid(); ++n)
            b = b.next();
        if (b.isValid() && b.position() < RunEnd(i))
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(i) + 1, Run{b.position()});
        Scan(i);
    }
    ForgetWhole();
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
    const std::size_t at = Holding(from);
    const std::size_t n = runs_.size();
    // Every run once from the one holding `from`, round the end, and that one again from the
    // other side.
    for (std::size_t step = 0, read = 0; step <= n; ++step) {
        const std::size_t i = backward ? (at + n - step % n) % n : (at + step) % n;
        const bool wrapped = step == n;
        if (!runs_[i].stale && runs_[i].count == 0) continue;
        if (++read * WholeShare >= n) ReadWhole(); // a text found rarely or nowhere
        int found = -1;
        Scan(i, [&](int p) {
            if (backward) {
                if (step == 0 ? p < from : (!wrapped || p >= from)) found = p;
            } else if (found < 0 && (step == 0 ? p >= from : (!wrapped || p < from))) {
                found = p;
            }
        });
        if (found >= 0) {
            ForgetWhole();
            return found;
        }
    }
    ForgetWhole();
    return -1;
}

int MatchTally::End(int start) const {
    QTextBlock b = doc_.findBlock(start);
    int at = start;
    for (int left = static_cast<int>(text_.size()); b.isValid();) {
        const int take = std::min(left, b.position() + b.length() - 1 - at);
        at += take;
        left -= take;
        b = b.next();
        if (left == 0 || !Continues(b)) break;
        at = b.position();
    }
    return at;
}

void MatchTally::InRange(int from, int to, const std::function<void(int start, int end)>& found) {
    if (runs_.empty()) return;
    Tidy();
    // A match may start in the run before the one holding `from`, and reach into it.
    std::size_t i = Holding(from);
    if (i > 0) --i;
    for (; i < runs_.size() && runs_[i].start < to; ++i) {
        if (!runs_[i].stale && runs_[i].count == 0) continue;
        Scan(i, [&](int start) {
            const int end = End(start);
            if (end > from && start < to) found(start, end);
        });
    }
}
