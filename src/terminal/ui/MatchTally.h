#pragma once
#include <QObject>
#include <QString>
#include <QStringView>
#include <vector>

class QTextDocument;

// The matches of a text in a document's text as QTextDocument::find sees them in one paragraph:
// any case, a no-break space as a space, each match starting after the one before, none across a
// paragraph's end; `found` gets each start.
template <typename Found> void ForEachMatch(QStringView text, const QString& pattern, Found&& found) {
    if (pattern.isEmpty()) return;
    QString spaced;
    if (text.contains(QChar::Nbsp)) {
        spaced = text.toString();
        spaced.replace(QChar::Nbsp, u' ');
        text = spaced;
    }
    for (qsizetype at = text.indexOf(pattern, 0, Qt::CaseInsensitive); at >= 0;
         at = text.indexOf(pattern, at + pattern.size(), Qt::CaseInsensitive))
        found(static_cast<int>(at));
}

// How often a text occurs in a document, kept up to date as the document changes without reading
// it all again: the document is counted in runs of paragraphs, and a change counts again only the
// runs it touched. Where the runs start follows the changes as a cursor would, but once a change
// rather than at each of the many steps the document takes to make it.
class MatchTally : public QObject {
public:
    explicit MatchTally(QTextDocument& document);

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

    static constexpr int RunParagraphs = 128;

private:
    struct Run {
        int start = 0; // a position in the document
        int count = 0;
        bool stale = true;
    };
    void Changed(int from, int removed, int added);
    void Tidy();
    int RunEnd(std::size_t i) const;
    QString RunText(std::size_t i) const;
    void CountRun(std::size_t i);

    QTextDocument& doc_;
    QString text_;
    std::vector<Run> runs_;
};
