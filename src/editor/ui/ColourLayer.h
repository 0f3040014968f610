#pragma once
#include "forth/Colouring.h"

#include <QList>
#include <QObject>
#include <QTextLayout>
#include <functional>

class QPlainTextEdit;
class QTextBlock;

// Shows the colouring of a pane's Forth source as a layer over its text: the formats of each
// paragraph's layout, worked out only for the paragraphs in view (and a page either side) just
// before they are painted. Nothing of it is in the document, so it costs no undo step, marks no
// change and is never saved, and a file of any size opens at the speed of its text.
class ColourLayer : public QObject {
    Q_OBJECT
public:
    ColourLayer(QPlainTextEdit& pane, const WordTypeTable& table, const LibraryWordTest& isLibraryWord);

    // Forgets every paragraph's colours (the word types or the library words changed); those in
    // view are coloured again before they are painted.
    void Recolour();
    // Colours the paragraphs in view now rather than at the next paint.
    void ColourShown();
    // The look the whole-text pass gives one paragraph, in its own positions.
    QList<QTextLayout::FormatRange> FormatsFor(const QTextBlock& block) const;
    // Paragraphs shown without colouring (lines so long that colouring them would cost what a
    // key may take).
    std::function<bool(const QTextBlock&)> shownPlain;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Changed(int from, int added);
    // Gives the paragraph's layout its colours; false when it had none and gets none.
    bool Colour(QTextBlock& block);

    QPlainTextEdit& pane_;
    QObject* viewport_; // kept, so that events during the pane's destruction call nothing on it
    const WordTypeTable& table_;
    const LibraryWordTest& isLibraryWord_;
    quint32 generation_ = 1; // a paragraph coloured in an older one is coloured again
};
