// The terminal's caret: lit while output keeps coming, blinking again once it stops.
#include "platform/qt/SteadyCaret.h"
#include "support/Paints.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QPlainTextEdit>
#include <QTest>
#include <cstdint>

namespace {

QObject* TextControl(QPlainTextEdit& pane) {
    for (QObject* child : pane.children())
        if (child->inherits("QWidgetTextControl")) return child;
    return nullptr;
}

// The id of the control's timer that runs at half the flash time: its caret's blink.
int BlinkTimer(QObject* control) {
    const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
    for (const auto& t : QAbstractEventDispatcher::instance()->registeredTimers(control))
        if (t.interval == half) return t.timerId;
    return 0;
}

} // namespace

class SteadyCaretTest : public QObject {
    Q_OBJECT
private slots:
    void blinksOnlyWhenOutputStops() {
        std::int64_t now = 1000;
        QPlainTextEdit pane;
        auto* caret = new SteadyCaret(pane, [&now] { return now; });
        pane.resize(300, 200);
        pane.show();
        QApplication::setActiveWindow(&pane);
        pane.setFocus();
        QVERIFY(QTest::qWaitForWindowActive(&pane));
        QTRY_VERIFY(pane.hasFocus());
        QObject* control = TextControl(pane);
        QVERIFY(control);
        const int blink = BlinkTimer(control);
        QVERIFY(blink != 0);
        SettleEvents();
        PaintCount paints;
        pane.viewport()->installEventFilter(&paints);
        const auto tick = [&](int timerId) {
            paints.paints = 0;
            QTimerEvent e(timerId);
            QCoreApplication::sendEvent(control, &e);
            SettleEvents();
            return paints.paints;
        };

        QVERIFY(tick(blink) > 0); // no output yet: it blinks

        pane.appendPlainText("ok");
        pane.moveCursor(QTextCursor::End); // lights the caret, as the pane's updates do
        caret->Shown();
        SettleEvents();
        const int half = QGuiApplication::styleHints()->cursorFlashTime() / 2;
        now += half - 1;
        QCOMPARE(tick(blink), 0); // within half a flash of the output: left out
        now += 1;
        QVERIFY(tick(blink) > 0); // the output stopped: blinking again
    }
};

QTEST_MAIN(SteadyCaretTest)
#include "SteadyCaret_qtest.moc"
