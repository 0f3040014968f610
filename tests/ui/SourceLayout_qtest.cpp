/*
 * Checks that the editor's pane lays text out as a stock QPlainTextEdit does. Panes sets up one of
 * each with the same colouring, font, size and text; a table of edits is then run on both, and
 * Difference compares paragraph rectangles, row counts and scroll ranges before and after. The
 * editor's pane may find its width late, so each comparison first waits for
 * Layout().WidthSettled(). The last test uses the editor's pane alone and looks at the moments in
 * between: what the horizontal bar says before, during and after that wait.
 */
#include "editor/ui/ColourLayer.h"
#include "editor/ui/SourceLayout.h"
#include "editor/ui/SourcePane.h"

#include <QApplication>
#include <QClipboard>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <memory>

using PaneEdit = std::function<void(QPlainTextEdit&)>;
// Lets the std::function travel through Qt Test's data table, which stores its columns by
// metatype.
Q_DECLARE_METATYPE(PaneEdit)

namespace {

WordTypeTable ForthTable() {
    WordTypeTable t;
    t.SetEntry(1, {1, ":", ";", Styles::Bold, Colours::Rgb(0, 0, 160)});
    t.SetEntry(20, {20, "(", ")", Styles::Italic, Colours::Green});
    return t;
}

// The widest line by far, with a long library word in bold: a letter typed at the word's end
// makes it no library word, and the line narrower.
const QString BoldWord = "extraordinarilylonglibraryword";
// BoldWord, Widest and AfterBoldWord are built from one another at start-up, so they must stay in
// this order within the file.
const QString Widest = ": widest dup dup drop swap over rot dup dup drop swap over rot " + BoldWord +
                       " dup dup drop swap over rot dup dup drop swap over rot 1 2 3 4 5 6 7 8 9 ;";
// Neither on the first page nor on the last, so out of view until the caret goes there.
constexpr int WidestLine = 30;
const int AfterBoldWord = static_cast<int>(Widest.indexOf(BoldWord) + BoldWord.size());

// Gives 62 paragraphs: 60 numbered ones, Widest as number 30, and a last one without a line end.
// Line "w30" is therefore paragraph 31, and each later one is also one further down than its name
// says.
QString Source() {
    QString s;
    for (int i = 0; i < 60; ++i) {
        if (i == WidestLine) s += Widest + "\n";
        // The first arg fills both %1 places. The run of x varies the lengths from 0 to 18: for i
        // = 10 it is 10 % 7 * 3 = 9.
        s += QString(": w%1 ( n -- n ) dup %2 + ; \\ line %1\n").arg(i).arg(QString(i % 7 * 3, u'x'));
    }
    return s + "last line";
}

// The same text in a stock pane and in the editor's, both coloured as the editor colours.
struct Panes {
    WordTypeTable table = ForthTable();
    // Compares the whole word, so one more letter at its end is enough to make the answer false.
    LibraryWordTest isLibraryWord = [](const std::string& word) {
        return QString::fromStdString(word).trimmed().compare(BoldWord, Qt::CaseInsensitive) == 0;
    };
    // Members are destroyed in reverse order, so both panes go before the table and the word test
    // that their colour layers were given.
    QPlainTextEdit stock;
    SourcePane ours;

    explicit Panes(bool wrap) {
        // Font, wrap mode and size are set before the text, so the text arrives in a pane that
        // already has its final shape.
        for (QPlainTextEdit* p : Both()) {
            new ColourLayer(*p, table, isLibraryWord);
            QFont f("DejaVu Sans");
            f.setPixelSize(13);
            p->setFont(f);
            p->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
            // A bar that came and went would change the viewport's width, and with it where
            // wrapped rows break.
            p->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
            p->resize(320, 260);
            // Only one could have the focus, and taking it lays paragraphs out.
            p->setFocusPolicy(Qt::NoFocus);
            p->show();
            p->document()->setPlainText(Source());
        }
        QCoreApplication::processEvents();
    }
    std::array<QPlainTextEdit*, 2> Both() { return {&stock, &ours}; }

    // Where the two differ, once the width of ours settled (as it does in a pause of the
    // typing): first as shown, then with every
    // paragraph laid out. Empty when they agree.
    QString Difference() {
        // Runs the event loop while waiting, so work the pane has put off can happen; a timeout is
        // reported as a difference.
        if (!QTest::qWaitFor([this] { return ours.Layout().WidthSettled(); })) return "width not settled";
        QCoreApplication::processEvents();
        // Has to come before the loop below: asking for a rectangle lays its paragraph out, which
        // could hide a width that was wrong as shown.
        if (QString d = ScrollDifference(); !d.isEmpty()) return "as shown, " + d;
        const QTextDocument &a = *stock.document(), &b = *ours.document();
        if (a.blockCount() != b.blockCount()) return "paragraph count";
        for (QTextBlock x = a.begin(), y = b.begin(); x.isValid(); x = x.next(), y = y.next()) {
            const QRectF rx = a.documentLayout()->blockBoundingRect(x),
                         ry = b.documentLayout()->blockBoundingRect(y);
            if (x.text() != y.text() || rx != ry || x.lineCount() != y.lineCount())
                return QString("paragraph %1: %2 rows %3,%4 %5x%6 against %7 rows %8,%9 %10x%11")
                    .arg(x.blockNumber())
                    .arg(x.lineCount())
                    .arg(rx.x())
                    .arg(rx.y())
                    .arg(rx.width())
                    .arg(rx.height())
                    .arg(y.lineCount())
                    .arg(ry.x())
                    .arg(ry.y())
                    .arg(ry.width())
                    .arg(ry.height());
        }
        // Lets the bars take in whatever the full layout changed before they are compared again.
        QCoreApplication::processEvents();
        if (a.lineCount() != b.lineCount()) return "row count";
        return ScrollDifference();
    }

    QString ScrollDifference() {
        // Checked again here because the second call comes after every paragraph was laid out,
        // which must not leave the width open.
        if (!ours.Layout().WidthSettled()) return "width not settled";
        for (auto bar : {&QAbstractScrollArea::horizontalScrollBar, &QAbstractScrollArea::verticalScrollBar})
            if ((stock.*bar)()->maximum() != (ours.*bar)()->maximum())
                return QString("scroll range %1 against %2")
                    .arg((stock.*bar)()->maximum())
                    .arg((ours.*bar)()->maximum());
        return {};
    }
};

// The column is counted in cursor steps from the paragraph's start, so one beyond its end would
// run on into the next paragraph.
void PutCaret(QPlainTextEdit& pane, int block, int column) {
    QTextCursor c(pane.document()->findBlockByNumber(block));
    c.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, column);
    pane.setTextCursor(c);
}

QString ManyLines() {
    QString s;
    for (int i = 0; i < 300; ++i)
        s += i == 150 ? Widest + " " + Widest + "\n" : QString("pasted %1 dup\n").arg(i);
    return s;
}

} // namespace

class SourceLayoutTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is an edit that runs on both panes, with the wrap mode they start in. The rows
    // cover edits that narrow, widen, move or remove the widest line, and changes of the pane
    // itself.
    void laysOutAsQtsOwnAfterEdits_data() {
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<PaneEdit>("edit");
        using Edit = PaneEdit;
        const Edit unbold = [](QPlainTextEdit& p) {
            PutCaret(p, WidestLine, AfterBoldWord);
            QTest::keyClick(&p, Qt::Key_X);
        };
        const Edit paste = [](QPlainTextEdit& p) {
            // Splits ": w5 ..." after the "w": the first pasted line joins ": w", and since the
            // paste ends with a line end, "5 ( n -- n ) ..." becomes a paragraph of its own.
            PutCaret(p, 5, 3);
            QApplication::clipboard()->setText(ManyLines());
            p.paste();
        };
        QTest::newRow("a letter takes the bold from the widest line") << false << unbold;
        QTest::newRow("the same, wrapped") << true << unbold;
        QTest::newRow("Enter in the widest line") << false << Edit([](QPlainTextEdit& p) {
            PutCaret(p, WidestLine, 40);
            QTest::keyClick(&p, Qt::Key_Return);
        });
        QTest::newRow("Backspace joins the widest line to the one before")
            << false << Edit([](QPlainTextEdit& p) {
                   PutCaret(p, WidestLine, 0);
                   QTest::keyClick(&p, Qt::Key_Backspace);
               });
        QTest::newRow("Enter and Backspace below, wrapped") << true << Edit([](QPlainTextEdit& p) {
            PutCaret(p, 20, 5);
            QTest::keyClick(&p, Qt::Key_Return);
            PutCaret(p, 3, 0);
            QTest::keyClick(&p, Qt::Key_Backspace);
        });
        QTest::newRow("the widest line and its neighbours removed") << false << Edit([](QPlainTextEdit& p) {
            // From the start of paragraph 29 to the start of 32: Widest and one neighbour on each
            // side go, leaving 59 of the 62 paragraphs.
            QTextCursor c(p.document()->findBlockByNumber(WidestLine - 1));
            c.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, 3);
            p.setTextCursor(c);
            QTest::keyClick(&p, Qt::Key_Delete);
        });
        QTest::newRow("a paste of many lines with a wider one") << false << paste;
        QTest::newRow("the same, wrapped") << true << paste;
        // Captured by value, since the rows run after this method has returned and its locals are
        // gone.
        QTest::newRow("undo of the paste and of the bold") << false << Edit([=](QPlainTextEdit& p) {
            paste(p);
            unbold(p);
            p.undo();
            p.undo();
        });
        QTest::newRow("wrap switched on")
            << false << Edit([](QPlainTextEdit& p) { p.setLineWrapMode(QPlainTextEdit::WidgetWidth); });
        QTest::newRow("wrap switched off")
            << true << Edit([](QPlainTextEdit& p) { p.setLineWrapMode(QPlainTextEdit::NoWrap); });
        QTest::newRow("a narrower pane, wrapped")
            << true << Edit([](QPlainTextEdit& p) { p.resize(200, 260); });
        QTest::newRow("a wider pane, then the bold taken") << false << Edit([=](QPlainTextEdit& p) {
            p.resize(500, 260);
            // The resize is dealt with before the key, so the letter meets a pane already settled
            // at its new size.
            QCoreApplication::processEvents();
            unbold(p);
        });
    }

    void laysOutAsQtsOwnAfterEdits() {
        QFETCH(bool, wrap);
        QFETCH(PaneEdit, edit);
        Panes panes(wrap);
        // The panes must agree before the edit, or a later difference could not be put down to it.
        // This also leaves every paragraph laid out when the edit comes.
        QCOMPARE(panes.Difference(), QString());
        for (QPlainTextEdit* p : panes.Both()) {
            edit(*p);
            QCoreApplication::processEvents();
        }
        QCOMPARE(panes.Difference(), QString());
    }

    void findsTheWidestLineAgainAfterTheKey() {
        Panes panes(false);
        QScrollBar& bar = *panes.ours.horizontalScrollBar();
        PutCaret(panes.ours, WidestLine, AfterBoldWord);
        QTRY_VERIFY(panes.ours.Layout().WidthSettled()); // as after opening a file
        const int wide = bar.maximum();
        QVERIFY(wide > 0);
        QTest::keyClick(&panes.ours, Qt::Key_X);
        // The key only laid its line out; the search waits for a pause in the typing.
        QVERIFY(!panes.ours.Layout().WidthSettled());
        // The old range stays until the search is done, so the bar does not jump with each key. No
        // events run between the key and this check.
        QCOMPARE(bar.maximum(), wide);
        QTRY_VERIFY(panes.ours.Layout().WidthSettled());
        QVERIFY(bar.maximum() < wide);
        QVERIFY(bar.maximum() > 0); // still the widest line, now without bold

        // Typing goes on while the search waits, and the width follows a line that grows.
        PutCaret(panes.ours, 20, 0);
        QTest::keyClick(&panes.ours, Qt::Key_Backspace);
        QVERIFY(!panes.ours.Layout().WidthSettled());
        panes.ours.insertPlainText(Widest + Widest);
        // Checked without waiting: a line that outgrows the known width must widen the range
        // during the edit itself, while only shrinking may wait for the search.
        QVERIFY(bar.maximum() > wide);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated moc code has to be included
// after it.
QTEST_MAIN(SourceLayoutTest)
#include "SourceLayout_qtest.moc"
