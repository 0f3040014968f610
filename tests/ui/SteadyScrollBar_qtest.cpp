// The panes' scroll bar: a change of range or value repaints it only when the slider or an end
// it stands at changes on screen.
#include "platform/qt/SteadyScrollBar.h"
#include "support/Paints.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <functional>

class SteadyScrollBarTest : public QObject {
    Q_OBJECT
private slots:
    void repaintsOnlyWhatChangesOnScreen() {
        struct Case {
            const char* name;
            int maximum, value; // where the bar stands, painted, before the change
            std::function<void(QScrollBar&)> change;
            bool repaints;
        };
        const Case cases[] = {
            // A long text grows at the end and the view follows it: the slider, at its least
            // length and at the bottom, does not move; meanwhile it stood off the end.
            {"long text grows, view follows", 10000, 10000,
             [](QScrollBar& b) {
                 b.setRange(0, 10006);
                 b.setValue(10006);
             },
             false},
            {"long text grows, view stays", 10000, 10000, [](QScrollBar& b) { b.setRange(0, 10006); }, true},
            {"short text grows: the slider shrinks", 10, 10,
             [](QScrollBar& b) {
                 b.setRange(0, 20);
                 b.setValue(20);
             },
             true},
            {"scrolled to the top", 10000, 10000, [](QScrollBar& b) { b.setValue(0); }, true},
            {"a value that moves no pixel", 10000, 5000, [](QScrollBar& b) { b.setValue(5001); }, false},
            {"page step", 10000, 10000, [](QScrollBar& b) { b.setPageStep(5000); }, true},
            {"page step, nothing to scroll", 0, 0,
             [](QScrollBar& b) {
                 b.setPageStep(1);
                 b.setPageStep(5);
             },
             false},
        };
        for (const Case& c : cases) {
            SteadyScrollBar bar(Qt::Vertical);
            bar.resize(16, 200);
            bar.setPageStep(10);
            bar.setRange(0, c.maximum);
            bar.setValue(c.value);
            bar.show();
            QVERIFY(QTest::qWaitForWindowExposed(&bar));
            SettleEvents();
            PaintCount count;
            bar.installEventFilter(&count);
            c.change(bar);
            SettleEvents();
            QVERIFY2((count.paints > 0) == c.repaints, c.name);
        }
    }

    void terminalLikePaneLeavesItsBarAloneWhileTextArrives() {
        QPlainTextEdit pane;
        auto* bar = new SteadyScrollBar(Qt::Vertical);
        pane.setVerticalScrollBar(bar);
        pane.resize(300, 200);
        QString lines;
        for (int i = 0; i < 3000; ++i)
            lines += QString("line %1\n").arg(i);
        pane.setPlainText(lines);
        pane.show();
        QVERIFY(QTest::qWaitForWindowExposed(&pane));
        pane.moveCursor(QTextCursor::End);
        SettleEvents();
        PaintCount count;
        bar->installEventFilter(&count);
        for (int i = 0; i < 5; ++i) {
            pane.appendPlainText("ok");
            pane.moveCursor(QTextCursor::End);
            SettleEvents();
        }
        QCOMPARE(count.paints, 0);
        // The bar painted again paints nothing of the pane under it.
        PaintCount frame, box;
        pane.installEventFilter(&frame);
        bar->parentWidget()->installEventFilter(&box);
        pane.moveCursor(QTextCursor::Start);
        SettleEvents();
        QVERIFY(count.paints > 0);
        QCOMPARE(frame.paints, 0);
        QCOMPARE(box.paints, 0);
    }
};

QTEST_MAIN(SteadyScrollBarTest)
#include "SteadyScrollBar_qtest.moc"
