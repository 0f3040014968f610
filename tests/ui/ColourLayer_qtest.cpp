#include "editor/ui/ColourLayer.h"
#include "platform/qt/QtColours.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <string>
#include <vector>

namespace {

WordTypeTable ForthTable() {
    WordTypeTable t;
    t.SetEntry(1, {1, ":", ";", Styles::Bold, Colours::Rgb(0, 0, 160)});
    t.SetEntry(2, {2, "variable", "#13", Styles::Bold | Styles::Underline, Colours::Rgb(160, 64, 0)});
    t.SetEntry(14, {14, "immediate", "#13", Styles::Italic, Colours::Rgb(176, 0, 0)});
    t.SetEntry(20, {20, "(", ")", Styles::Italic, Colours::Green});
    t.SetEntry(21, {21, "\\", "#13", Styles::Italic, Colours::Green});
    return t;
}

// Source with a bit of everything: keywords, library words, comments left open at a line end,
// strings, a quote inside a comment, characters beyond Latin-1, and a last line with no line end.
const std::vector<QString> Lines = {
    ": sq ( n -- n*n ) dup * ;",
    "variable v \\ a counter, \"AS IS\" words",
    "  .\" text\" cr lib1 LIB2",
    "( a comment left open",
    "dup drop )  \\ the line before closed nothing",
    "two .\" strings\" here .\" and\" there",
    "",
    "  : \u00e9t\u00e9 \u2192 \u4e2d ( \u00fc ) immediate",
    ".\" a string left open",
    "lib1 : last ; lib2",
};

QString Joined(const std::vector<QString>& lines) {
    QString out;
    for (std::size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\n" : "") + lines[i];
    return out;
}

struct Look {
    StyleSet style = Styles::None;
    ColourValue colour = Colours::WindowText;
};

// What the whole-text pass over the pane's text (every line end as CR LF) gave each character
// of the document: the colouring the editor stored in the text before it drew it as a layer.
std::vector<Look> LooksOfWholePass(const QTextDocument& doc, const ColouringRules& rules) {
    std::string text;
    std::vector<int> toDocument; // pass position -> document position, -1 for a line end
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        if (b != doc.begin()) {
            text += "\r\n";
            toDocument.insert(toDocument.end(), {-1, -1});
        }
        const QString t = b.text();
        for (int i = 0; i < t.size(); ++i) {
            text += t[i].unicode() <= 0xFF ? static_cast<char>(t[i].unicode()) : '\xBF';
            toDocument.push_back(b.position() + i);
        }
    }
    ColouringState state;
    std::vector<Look> looks(static_cast<std::size_t>(doc.characterCount()));
    for (const ColourRun& run : ColourAll(text, state, rules))
        for (int p = run.start; p < run.end; ++p)
            if (const int at = toDocument[static_cast<std::size_t>(p)]; at >= 0)
                looks[static_cast<std::size_t>(at)] = {run.style, run.colour};
    return looks;
}

// The look the pane paints a character with.
QTextCharFormat Painted(const QTextDocument& doc, int position) {
    const QTextBlock b = doc.findBlock(position);
    QTextCharFormat f;
    for (const QTextLayout::FormatRange& r : b.layout()->formats())
        if (r.start <= position - b.position() && position - b.position() < r.start + r.length)
            f.merge(r.format);
    return f;
}

} // namespace

class ColourLayerTest : public QObject {
    Q_OBJECT

    WordTypeTable table_ = ForthTable();
    LibraryWordTest isLibraryWord_ = [](const std::string& w) {
        const std::string word = w.substr(0, w.find_first_of(" \r"));
        return word == "lib1" || word == "LIB2";
    };

    // Every character of the pane against the whole-text pass.
    void ComparePaintedWithWholePass(QPlainTextEdit& pane) {
        QCoreApplication::processEvents();
        const QTextDocument& doc = *pane.document();
        const std::vector<Look> expected = LooksOfWholePass(doc, ColouringRules{table_, isLibraryWord_});
        const QPalette palette = pane.palette();
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            for (int i = 0; i < b.length() - 1; ++i) {
                const int p = b.position() + i;
                const Look want = expected[static_cast<std::size_t>(p)];
                const QTextCharFormat got = Painted(doc, p);
                const QString where =
                    QString("line %1 column %2 in \"%3\"").arg(b.blockNumber() + 1).arg(i + 1).arg(b.text());
                QVERIFY2((got.fontWeight() == QFont::Bold) == ((want.style & Styles::Bold) != 0),
                         qPrintable(where));
                QVERIFY2(got.fontItalic() == ((want.style & Styles::Italic) != 0), qPrintable(where));
                QVERIFY2(got.fontUnderline() == ((want.style & Styles::Underline) != 0), qPrintable(where));
                const QColor colour = got.hasProperty(QTextFormat::ForegroundBrush)
                                          ? got.foreground().color()
                                          : palette.color(QPalette::Text);
                QVERIFY2(colour == ToQColor(want.colour, palette), qPrintable(where));
            }
    }

private slots:
    void looksAsTheWholeTextPassAlsoAfterEditsAndUndo() {
        QPlainTextEdit pane;
        pane.resize(700, 500);
        ColourLayer layer(pane, table_, isLibraryWord_);
        pane.setPlainText(Joined(Lines));
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        ComparePaintedWithWholePass(pane);
        // The layer colours: a keyword bold, a comment italic.
        QCOMPARE(Painted(*pane.document(), 0).fontWeight(), QFont::Bold);
        QVERIFY(Painted(*pane.document(), 5).fontItalic());

        QTextDocument& doc = *pane.document();
        doc.clearUndoRedoStacks();
        doc.setModified(false);
        // Opening a comment at the start of a line, closing one, a string; a line split and
        // joined again: each edit colours as the whole pass over the new text does.
        struct Edit {
            int line, column;
            QString keys;
        };
        for (const Edit& edit : {Edit{1, 0, "( "}, Edit{3, 0, ") "}, Edit{4, 4, ".\" "}, Edit{5, 3, "\n"},
                                 Edit{0, 4, "lib1 "}}) {
            QTextCursor c(doc.findBlockByNumber(edit.line));
            c.setPosition(c.position() + edit.column);
            pane.setTextCursor(c);
            QTest::keyClicks(&pane, edit.keys == "\n" ? QString() : edit.keys);
            if (edit.keys == "\n") QTest::keyClick(&pane, Qt::Key_Return);
            ComparePaintedWithWholePass(pane);
        }
        const int steps = doc.availableUndoSteps();
        QVERIFY(steps > 0);
        // Colouring again adds no step and marks no change.
        doc.setModified(false);
        layer.Recolour();
        ComparePaintedWithWholePass(pane);
        QCOMPARE(doc.availableUndoSteps(), steps);
        QVERIFY(!doc.isModified());
        while (doc.isUndoAvailable())
            pane.undo();
        QCOMPARE(pane.toPlainText(), Joined(Lines));
        ComparePaintedWithWholePass(pane);
        while (doc.isRedoAvailable())
            pane.redo();
        ComparePaintedWithWholePass(pane);
    }

    // Only what comes into view is coloured, and scrolling colours what it shows.
    void coloursWhatIsShown() {
        QPlainTextEdit pane;
        pane.resize(500, 300);
        ColourLayer layer(pane, table_, isLibraryWord_);
        std::vector<QString> many;
        for (int i = 0; i < 5000; ++i)
            many.push_back(": w" + QString::number(i) + " ( n -- ) dup ;");
        pane.setPlainText(Joined(many));
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        QCoreApplication::processEvents();
        const QTextDocument& doc = *pane.document();
        QVERIFY(!doc.findBlockByNumber(0).layout()->formats().isEmpty());
        QVERIFY(doc.findBlockByNumber(4000).layout()->formats().isEmpty());
        pane.verticalScrollBar()->setValue(3990);
        QCoreApplication::processEvents();
        QVERIFY(!doc.findBlockByNumber(4000).layout()->formats().isEmpty());
        QCOMPARE(Painted(doc, doc.findBlockByNumber(4000).position()).fontWeight(), QFont::Bold);
        QVERIFY(!doc.isUndoAvailable());
    }
};

QTEST_MAIN(ColourLayerTest)
#include "ColourLayer_qtest.moc"
