// The growing panes' layout: lines added at the end repaint only those lines, and what the pane
// shows afterwards is what a full repaint shows, whatever the change.
#include "platform/qt/AppendLayout.h"
#include "support/Paints.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QSyntaxHighlighter>
#include <QTest>
#include <QTextCursor>
#include <functional>

namespace {

// Rows of the viewport painted since the last reset.
struct PaintedRows : QObject {
    int rows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            rows += static_cast<QPaintEvent*>(event)->region().boundingRect().height();
        return false;
    }
};

// Colours every '+' as the terminal pane's highlighter colours its marks: Qt then reports the
// coloured lines as changed again, characters taken away and put back.
class PlusMarks : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

protected:
    void highlightBlock(const QString& text) override {
        for (int i = 0; i < text.size(); ++i)
            if (text[i] == '+') setFormat(i, 1, QColor(0, 128, 0));
    }
};

void AddAtEnd(QPlainTextEdit& pane, const QString& text) {
    QTextCursor c(pane.document());
    c.movePosition(QTextCursor::End);
    c.insertText(text);
}

// What the window shows of the viewport, against the viewport painted afresh.
bool ShowsWhatItWouldPaint(QPlainTextEdit& pane) {
    QWidget* view = pane.viewport();
    const QPoint at = view->mapTo(pane.window(), QPoint(0, 0));
    const QImage shown =
        QGuiApplication::primaryScreen()
            ->grabWindow(pane.window()->winId(), at.x(), at.y(), view->width(), view->height())
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    return !shown.isNull() && shown == fresh;
}

struct Pane {
    QPlainTextEdit edit;
    PaintCount painted;
    explicit Pane(const QString& text, bool ours = true) {
        if (ours) UseAppendLayout(edit);
        new PlusMarks(edit.document());
        edit.setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit.resize(320, 240);
        edit.setPlainText(text);
        edit.moveCursor(QTextCursor::End);
        edit.show();
        edit.viewport()->installEventFilter(&painted);
    }
};

QString Lines(int count, const QString& stem) {
    QString text;
    for (int i = 0; i < count; ++i)
        text += stem + QString::number(i) + (i + 1 < count ? "\n" : "");
    return text;
}

} // namespace

class AppendLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void showsWhatAFullRepaintShows() {
        const QString longLine(400, 'x');
        struct Case {
            const char* name;
            QString before;
            std::function<void(QPlainTextEdit&)> change;
        };
        const Case cases[] = {
            {"lines added at the bottom", Lines(60, "line "),
             [](QPlainTextEdit& p) {
                 AddAtEnd(p, "\nok +\nok +\nok +");
                 p.moveCursor(QTextCursor::End);
             }},
            {"the last line continued, then new lines", Lines(60, "line ") + "\n: w1 1 ;",
             [](QPlainTextEdit& p) {
                 AddAtEnd(p, " ok +\n: w2 2 ; ok +\n");
                 p.moveCursor(QTextCursor::End);
             }},
            {"a long wrapped line grows by rows", Lines(30, "line ") + "\n" + longLine,
             [&longLine](QPlainTextEdit& p) {
                 AddAtEnd(p, longLine + "\nnext");
                 p.moveCursor(QTextCursor::End);
             }},
            {"a long last line replaced by short ones", Lines(30, "line ") + "\n" + longLine,
             [&longLine](QPlainTextEdit& p) {
                 QTextCursor c(p.document());
                 c.movePosition(QTextCursor::End);
                 c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
                 c.insertText("a\nb");
                 p.moveCursor(QTextCursor::End);
             }},
            {"a long last line of a short text replaced by short ones", "first\n" + longLine,
             [](QPlainTextEdit& p) {
                 QTextCursor c(p.document());
                 c.movePosition(QTextCursor::End);
                 c.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
                 c.insertText("a\nb");
             }},
            {"lines added while the view is scrolled back", Lines(60, "line "),
             [](QPlainTextEdit& p) {
                 p.moveCursor(QTextCursor::Start);
                 SettleEvents();
                 AddAtEnd(p, "\nok +\nok +");
             }},
            {"lines added to a short text", "first",
             [](QPlainTextEdit& p) { AddAtEnd(p, "\nsecond +\nthird"); }},
            {"oldest lines removed", Lines(60, "line "),
             [](QPlainTextEdit& p) {
                 QTextCursor c(p.document());
                 c.movePosition(QTextCursor::Down, QTextCursor::KeepAnchor, 5);
                 c.removeSelectedText();
                 AddAtEnd(p, "\nok +\nok +");
                 p.moveCursor(QTextCursor::End);
             }},
            {"more lines than a screenful", Lines(20, "line "),
             [](QPlainTextEdit& p) {
                 AddAtEnd(p, "\n" + Lines(AppendLayout::MostLinesAdded + 10, "more "));
                 p.moveCursor(QTextCursor::End);
             }},
        };
        for (const Case& c : cases) {
            Pane pane(c.before), stock(c.before, false);
            QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
            QVERIFY(QTest::qWaitForWindowExposed(&stock.edit));
            SettleEvents();
            c.change(pane.edit);
            c.change(stock.edit);
            SettleEvents();
            QVERIFY2(ShowsWhatItWouldPaint(pane.edit), c.name);
            // The scroll range follows as Qt's own layout has it.
            QVERIFY2(pane.edit.verticalScrollBar()->maximum() == stock.edit.verticalScrollBar()->maximum(),
                     c.name);
            QVERIFY2(pane.edit.verticalScrollBar()->value() == stock.edit.verticalScrollBar()->value(),
                     c.name);
        }
    }

    // New lines below those shown paint only their rows, and lines added out of view paint
    // nothing; Qt's own layout repaints the whole pane for either. (At the bottom the pane then
    // scrolls what it shows, which a window system's backing store may move without painting.)
    void repaintsOnlyTheNewLines() {
        Pane pane("first line");
        QVERIFY(QTest::qWaitForWindowExposed(&pane.edit));
        SettleEvents();
        const int height = pane.edit.viewport()->height();
        pane.painted.rows = 0;
        AddAtEnd(pane.edit, "\nok +\nok +\nok +");
        SettleEvents();
        QVERIFY(pane.painted.rows > 0);
        QVERIFY2(pane.painted.rows < height / 2, qPrintable(QString::number(pane.painted.rows)));

        AddAtEnd(pane.edit, "\n" + Lines(100, "line "));
        pane.edit.moveCursor(QTextCursor::Start);
        SettleEvents();
        pane.painted.rows = 0;
        AddAtEnd(pane.edit, "\nok +\nok +\nok +");
        SettleEvents();
        QCOMPARE(pane.painted.rows, 0);
    }
};

QTEST_MAIN(AppendLayoutTest)
#include "AppendLayout_qtest.moc"
