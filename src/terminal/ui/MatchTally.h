#pragma once
#include <QObject>
#include <QString>
#include <QStringView>
#include <vector>

class QTextDocument;

// The matches of a text in one paragraph's text as QTextDocument::find sees them: any case, a
// no-break space as a space, each match starting after the one before; `found` gets each start.
template <typename Found> void ForEachMatch(QStringView paragraph, const QString& text, Found&& found) {
    if (text.isEmpty()) return;
    QString spaced;
    if (paragraph.contains(QChar::Nbsp)) {
        spaced = paragraph.toString();
        spaced.replace(QChar::Nbsp, u' ');
        paragraph = spaced;
    }
    for (qsizetype at = paragraph.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = paragraph.indexOf(text, at + text.size(), Qt::CaseInsensitive))
        found(static_cast<int>(at));
}

// How often a text occurs in a document, kept up to date as the document changes without reading
// it all again: the document is counted in runs of paragraphs, and a change counts again only the
// runs it touched. Where the runs start follows the changes as a cursor would, but once a change
// rather than at each of the many steps the document takes to make it.
class MatchTally : public QObject {
public:
    explicit MatchTally(QTextDocument& document);

    // Everything to be counted again; an empty text counts nothing and follows nothing.
    void SetText(const QString& text);
    const QString& Text() const { return text_; }
    // Counts what is left to count, for about `budgetMs`; true when the count is whole.
    bool Settle(int budgetMs);
    // The matches in what is counted: the whole count once settled, otherwise a lower bound.
    int Count() const;
    bool Whole() const;

    static constexpr int RunParagraphs = 128;

private:
    struct Run {
        int start = 0; // a position in the document
        int count = 0;
        bool stale = true;
    };
    void Changed(int from, int removed, int added);
    void Tidy();

    QTextDocument& doc_;
    QString text_;
    std::vector<Run> runs_;
};
