// The find bar's count of matches and its search: the same matches as the document's own find,
// kept true while the pane's text changes at its end, loses its oldest lines or is edited anywhere;
// and across the breaks of a line held in parts, which that find does not see.
#include "terminal/ui/MatchTally.h"

#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <climits>
#include <random>

namespace {

std::vector<int> StartsFoundByDocument(const QTextDocument& doc, const QString& text) {
    std::vector<int> starts;
    for (QTextCursor c = doc.find(text, 0); !c.isNull(); c = doc.find(text, c))
        starts.push_back(c.selectionStart());
    return starts;
}

int FoundByDocument(const QTextDocument& doc, const QString& text) {
    return static_cast<int>(StartsFoundByDocument(doc, text).size());
}

// The match a search from `from` goes to among those starts, round the end; -1 for none.
int Expected(const std::vector<int>& starts, int from, bool backward) {
    if (starts.empty()) return -1;
    if (backward) {
        auto before = std::lower_bound(starts.begin(), starts.end(), from);
        return before == starts.begin() ? starts.back() : *(before - 1);
    }
    auto after = std::lower_bound(starts.begin(), starts.end(), from);
    return after == starts.end() ? starts.front() : *after;
}

// Paragraphs in this state continue the one before, as a long line held in parts does.
constexpr int Continued = 1;

// The matches of the document's text with the paragraphs that continue joined to the one before:
// where each starts and ends in the document.
std::vector<std::pair<int, int>> MatchesOfJoinedText(const QTextDocument& doc, const QString& pattern) {
    QString text;
    std::vector<int> at; // the document's position of each character of `text`
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin() && b.userState() != Continued) {
            text += QChar::ParagraphSeparator;
            at.push_back(b.position() - 1);
        }
        const QString part = b.text();
        for (int i = 0; i < part.size(); ++i) {
            text += part[i];
            at.push_back(b.position() + i);
        }
    }
    std::vector<std::pair<int, int>> found;
    ForEachMatch(text, pattern, [&](int m) {
        found.emplace_back(at[static_cast<std::size_t>(m)],
                           at[static_cast<std::size_t>(m + pattern.size() - 1)] + 1);
    });
    return found;
}

std::vector<int> Starts(const std::vector<std::pair<int, int>>& matches) {
    std::vector<int> starts;
    for (const auto& m : matches)
        starts.push_back(m.first);
    return starts;
}

// A document of parts: each after the first continues the one before or starts a line.
void SetParts(QTextDocument& doc, const std::vector<std::pair<const char*, bool>>& parts) {
    doc.clear();
    QTextCursor c(&doc);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            c.insertBlock();
            c.block().setUserState(parts[i].second ? Continued : -1);
        }
        c.insertText(QString::fromUtf8(parts[i].first));
    }
}

} // namespace

class MatchTallyTest : public QObject {
    Q_OBJECT
private slots:
    void countsWhatTheDocumentsFindFinds() {
        struct Case {
            const char* text;
            const char* pattern;
            int count;
        };
        const Case cases[] = {
            {"ok\nOK\nOk ok", "ok", 4}, // any case
            {"aaaa\naaa", "aa", 3},     // one after another, not overlapping
            {"ab\ncd", "b\nc", 0},      // not across a line end
            {"a\u00a0b a b", "a b", 2}, // a no-break space as a space
            {"", "ok", 0},
        };
        for (const Case& c : cases) {
            QTextDocument doc;
            doc.setPlainText(QString::fromUtf8(c.text));
            MatchTally tally(doc);
            tally.SetText(QString::fromUtf8(c.pattern));
            QVERIFY(tally.Settle(INT_MAX));
            QCOMPARE(tally.Count(), c.count);
            QCOMPARE(tally.Count(), FoundByDocument(doc, QString::fromUtf8(c.pattern)));
        }
    }

    // Edits of every kind the pane sees, over runs of paragraphs counted apart, each followed by
    // the count compared with a search of the whole document.
    void staysTrueThroughAppendsTrimsAndEdits() {
        QTextDocument doc;
        MatchTally tally(doc);
        tally.SetText("ok");
        std::mt19937 random(7);
        const QStringList words = {"ok", "OK", "x", "okok", "o", "k", " "};
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        auto some = [&] {
            QString s;
            for (int i = pick(6); i >= 0; --i)
                s += words[pick(static_cast<int>(words.size()))];
            return s;
        };
        QTextCursor c(&doc);
        for (int step = 0; step < 300; ++step) {
            const int length = doc.characterCount() - 1;
            c.clearSelection();
            switch (step < 20 ? 0 : pick(6)) {
            case 0: { // output at the end, several runs' worth at first
                c.movePosition(QTextCursor::End);
                c.beginEditBlock();
                for (int i = step < 20 ? 300 : pick(40); i >= 0; --i) {
                    c.insertText(some());
                    c.insertBlock();
                }
                c.endEditBlock();
                break;
            }
            case 1: { // the oldest lines go (after a note line, now and then)
                const QTextBlock keep = doc.findBlockByNumber(pick(std::max(1, doc.blockCount() / 3)));
                c.setPosition(step % 2 ? doc.firstBlock().next().position() : 0);
                if (keep.position() <= c.position()) break;
                c.setPosition(keep.position(), QTextCursor::KeepAnchor);
                c.removeSelectedText();
                break;
            }
            case 2: // backspaces over the end, line ends included
                c.setPosition(std::max(0, length - pick(60)));
                c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                c.removeSelectedText();
                break;
            case 3: // a note put in at the top
                c.setPosition(0);
                c.insertText("ok note");
                c.insertBlock();
                break;
            case 4: // the user types anywhere, line ends too
                c.setPosition(pick(length + 1));
                c.insertText(pick(2) ? some() : QString("\n"));
                break;
            case 5: // a character changed where a match was or might be
                c.setPosition(pick(std::max(1, length)));
                c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                c.insertText(pick(2) ? "k" : "x");
                break;
            }
            // Searches in both directions from anywhere, on what is counted and what is not yet.
            const std::vector<int> starts = StartsFoundByDocument(doc, "ok");
            for (int i = 0; i < 3; ++i) {
                const int from = pick(doc.characterCount());
                const bool backward = pick(2);
                QCOMPARE(tally.Next(from, backward), Expected(starts, from, backward));
            }
            QVERIFY(tally.Settle(INT_MAX));
            QCOMPARE(tally.Count(), static_cast<int>(starts.size()));
        }
        doc.clear();
        QVERIFY(tally.Settle(INT_MAX));
        QCOMPARE(tally.Count(), 0);
    }

    // Text typed on, taken back and typed anew: each count is the document's own.
    void aTextChangedKeyByKeyCountsAsTheDocumentFinds() {
        QTextDocument doc;
        QString text;
        for (int i = 0; i < 5 * MatchTally::RunParagraphs; ++i)
            text += i / MatchTally::RunParagraphs == 2 && i % 7 == 0 ? "okay ok OK\n" : "2 3 + . 5  ok\n";
        doc.setPlainText(text);
        MatchTally tally(doc);
        for (const char* typed : {"o", "ok", "oka", "okay", "ka", "k", "ok ", "ok o", "ok"}) {
            tally.SetText(typed);
            QVERIFY(tally.Settle(INT_MAX));
            QCOMPARE(tally.Count(), FoundByDocument(doc, typed));
        }
        tally.SetText("2 3"); // typed on before the count was whole
        tally.Settle(0);
        tally.SetText("2 3 +");
        QVERIFY(tally.Settle(INT_MAX));
        QCOMPARE(tally.Count(), FoundByDocument(doc, "2 3 +"));
    }

    // A line held in parts is searched as one line: a match runs across the breaks between its
    // parts, which are no characters, and ends where the text it matched ends.
    void aMatchRunsAcrossTheBreaksOfALineHeldInParts() {
        struct Case {
            std::vector<std::pair<const char*, bool>> parts; // text, continues the part before
            const char* pattern;
            std::vector<std::pair<int, int>> matches;
        };
        const Case cases[] = {
            {{{"2 3 +", false}, {" . ok", true}}, "+ .", {{4, 8}}},
            {{{"2 3 +", false}, {" . ok", false}}, "+ .", {}}, // a line's end stops it
            {{{"aaa", false}, {"aa", true}, {"a", true}}, "aa", {{0, 2}, {2, 5}, {5, 8}}},
            {{{"x O", false}, {"K", true}, {"!", true}, {" ok", true}}, "ok! o", {{2, 10}}},
            {{{"ok", false}, {"", true}, {"ok", true}}, "kok", {{1, 6}}},
        };
        for (const Case& c : cases) {
            QTextDocument doc;
            SetParts(doc, c.parts);
            MatchTally tally(doc, Continued);
            tally.SetText(QString::fromUtf8(c.pattern));
            QVERIFY(tally.Settle(INT_MAX));
            QCOMPARE(MatchesOfJoinedText(doc, QString::fromUtf8(c.pattern)), c.matches);
            QCOMPARE(tally.Count(), static_cast<int>(c.matches.size()));
            for (const auto& [start, end] : c.matches) {
                QCOMPARE(tally.Next(start, false), start);
                QCOMPARE(tally.End(start), end);
            }
            std::vector<std::pair<int, int>> inView;
            tally.InRange(0, doc.characterCount(),
                          [&](int start, int end) { inView.emplace_back(start, end); });
            QCOMPARE(inView, c.matches);
        }
    }

    // The pane's own edits of long lines held in parts, over many runs, each followed by searches,
    // ends and the matches of a stretch compared with a search of the joined text.
    void staysTrueThroughTheEditsOfLinesHeldInParts() {
        std::mt19937 random(11);
        auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
        const QStringList words = {"ok", "OK", "x", "okok", "o", "k", " ", "kok"};
        auto some = [&] {
            QString s;
            for (int i = pick(4); i >= 0; --i)
                s += words[pick(static_cast<int>(words.size()))];
            return s;
        };
        for (const char* pattern : {"ok", "ok o", "kokok"}) {
            QTextDocument doc;
            MatchTally tally(doc, Continued);
            tally.SetText(pattern);
            QTextCursor c(&doc);
            for (int step = 0; step < 250; ++step) {
                const int length = doc.characterCount() - 1;
                c.clearSelection();
                switch (step < 10 ? 0 : pick(5)) {
                case 0: // output at the end, in parts that continue one another now and then
                    c.movePosition(QTextCursor::End);
                    c.beginEditBlock();
                    for (int i = step < 10 ? 200 : pick(60); i >= 0; --i) {
                        c.insertText(some());
                        c.insertBlock();
                        c.block().setUserState(pick(3) ? Continued : -1);
                    }
                    c.endEditBlock();
                    break;
                case 1: { // the last line cut into a part of its own, where a row would end
                    const QTextBlock last = doc.lastBlock();
                    if (last.length() < 3) break;
                    c.setPosition(last.position() + 1 + pick(last.length() - 2));
                    c.insertBlock();
                    c.block().setUserState(Continued);
                    break;
                }
                case 2: { // the oldest lines go, and the first kept starts a line of its own
                    const QTextBlock keep = doc.findBlockByNumber(pick(std::max(1, doc.blockCount() / 3)));
                    if (keep.position() == 0) break;
                    c.setPosition(0);
                    c.setPosition(keep.position(), QTextCursor::KeepAnchor);
                    c.removeSelectedText();
                    doc.firstBlock().setUserState(-1);
                    break;
                }
                case 3: { // backspaces over the end; what is left of the last line keeps its kind
                    const int from = std::max(0, length - pick(40));
                    const int kind = doc.findBlock(from).userState();
                    c.setPosition(from);
                    c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
                    c.removeSelectedText();
                    doc.lastBlock().setUserState(kind);
                    break;
                }
                case 4: // a character changed anywhere
                    c.setPosition(pick(std::max(1, length)));
                    c.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                    c.insertText(pick(2) ? "k" : "o");
                    break;
                }
                const std::vector<std::pair<int, int>> matches = MatchesOfJoinedText(doc, pattern);
                const std::vector<int> starts = Starts(matches);
                for (int i = 0; i < 3; ++i) {
                    const int from = pick(doc.characterCount());
                    const bool backward = pick(2);
                    const int found = tally.Next(from, backward);
                    QCOMPARE(found, Expected(starts, from, backward));
                    if (found >= 0)
                        QCOMPARE(
                            tally.End(found),
                            std::lower_bound(matches.begin(), matches.end(), std::pair(found, 0))->second);
                }
                const int from = pick(doc.characterCount()), to = from + pick(300);
                std::vector<std::pair<int, int>> inRange, expected;
                tally.InRange(from, to, [&](int start, int end) { inRange.emplace_back(start, end); });
                for (const auto& m : matches)
                    if (m.second > from && m.first < to) expected.push_back(m);
                QCOMPARE(inRange, expected);
                QVERIFY(tally.Settle(INT_MAX));
                QCOMPARE(tally.Count(), static_cast<int>(matches.size()));
            }
        }
    }

    // Counted in slices, the count on the way never says more than there is.
    void aCountInSlicesIsALowerBoundUntilWhole() {
        QTextDocument doc;
        QString text;
        for (int i = 0; i < 20 * MatchTally::RunParagraphs; ++i)
            text += "2 3 + . 5  ok\n";
        doc.setPlainText(text);
        MatchTally tally(doc);
        tally.SetText("ok");
        QVERIFY(!tally.Whole());
        QCOMPARE(tally.Count(), 0);
        int slices = 0;
        while (!tally.Settle(1)) {
            QVERIFY(tally.Count() <= 20 * MatchTally::RunParagraphs);
            QVERIFY(++slices < 1000);
        }
        QVERIFY(tally.Whole());
        QCOMPARE(tally.Count(), 20 * MatchTally::RunParagraphs);
        tally.SetText({}); // nothing to count, nothing followed
        QVERIFY(tally.Settle(0));
        QCOMPARE(tally.Count(), 0);
    }
};

QTEST_MAIN(MatchTallyTest)
#include "MatchTally_qtest.moc"
