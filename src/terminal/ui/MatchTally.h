#pragma once
#include <QObject>
#include <QString>
#include <QStringView>
#include <climits>
#include <functional>
#include <vector>

class QTextBlock;
class QTextDocument;

// The matches of a text in a document's text as QTextDocument::find sees them in one paragraph:
// any case, a no-break space as a space, each match starting after the one before (the first at
// or after `from`), none across a paragraph's end; `found` gets each start.
template <typename Found>
void ForEachMatch(QStringView text, const QString& pattern, Found&& found, qsizetype from = 0) {
    if (pattern.isEmpty()) return;
    QString spaced;
    if (text.contains(QChar::Nbsp)) {
        spaced = text.toString();
        spaced.replace(QChar::Nbsp, u' ');
        text = spaced;
    }
    for (qsizetype at = text.indexOf(pattern, from, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(pattern, at + pattern.size(), Qt::CaseInsensitive))
        found(static_cast<int>(at));
}

// How often a text occurs in a document, kept up to date as the document changes without reading
// it all again: the document is counted in runs of paragraphs, and a change counts again only the
// runs it touched. Where the runs start follows the changes as a cursor would, but once a change
// rather than at each of the many steps the document takes to make it.
// A paragraph may continue the one before it (a long line held in parts): a match then runs on
// across that break, which is no character of the text, also where one run ends and the next
// begins.
class MatchTally : public QObject {
public:
    // Paragraphs whose user state is `continued` continue the one before them.
    explicit MatchTally(QTextDocument& document, int continued = NoneContinue);
    static constexpr int NoneContinue = INT_MIN;

    // What is to be counted again for another text; an empty text counts nothing and follows
    // nothing.
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    // Counts what is left to count, for about `budgetMs`; true when the count is whole.
    bool Settle(int budgetMs);
    // The matches in what is counted: the whole count once settled, otherwise a lower bound.
    int Count() const;
    bool Whole() const;
    // Where the first match at or after `from` starts (backward: the last one that starts before
    // it), round the end; -1 when there is none. Runs with no match are passed over.
    int Next(int from, bool backward);
    // Where the match that starts at `start` ends (past the breaks it runs across).
    int End(int start) const;
    // Each match that ends after `from` and starts before `to`, with its start and end.
    void InRange(int from, int to, const std::function<void(int start, int end)>& found);

    static constexpr int RunParagraphs = 128;

private:
    struct Run {
        int start = 0; // a position in the document
        int count = 0; // the matches that start in it
        int spill = 0; // how far its last match reaches past its end, into the runs after it
        bool stale = true;
    };
    // A run's paragraphs as one string, those that continue joined to the one before; when the
    // next run continues its last paragraph, as much of it as a match starting here may reach.
    struct RunText {
        QStringView text;
        QString owned;           // what `text` views, unless it views the whole document's text
        int own = 0;             // the run's own part of `text`
        std::vector<int> breaks; // where in `text` a paragraph continues: a break stood before
    };
    bool Continues(const QTextBlock& b) const;
    void Changed(int from, int removed, int added);
    void Tidy();
    std::size_t Holding(int position) const;
    int RunEnd(std::size_t i) const;
    RunText TextOf(std::size_t i) const;
    // The whole document's text, read once for many runs until the document changes.
    void ReadWhole();
    void ForgetWhole();
    static constexpr std::size_t WholeShare = 8; // when one run in this many or more is to be read
    int Skip(std::size_t i);
    void Scan(std::size_t i, const std::function<void(int start)>& found = {});

    QTextDocument& doc_;
    const int continued_;
    QString text_;
    std::vector<Run> runs_;
    QString whole_;
    bool readWhole_ = false;
};
