// The terminal pane's keyboard without the window: what reaches the board, the history at the
// board's prompt, the echo wait and the re-send mode.
#include "support/FakeClock.h"
#include "support/FakeDialogs.h"
#include "support/FakeRichPane.h"
#include "support/FakeSerialLink.h"
#include "terminal/PortControl.h"
#include "terminal/SessionLogSwitch.h"
#include "terminal/ui/TermScreen.h"
#include "terminal/ui/TermTyping.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>

namespace {

struct Keyboard {
    FakeClock clock;
    FakeEventPump pump{clock};
    FakeDialogs dialogs;
    FakeSerialLink link{pump};
    FakeRichPane messages;
    PortControl port{link, dialogs, clock, messages};
    TermOptions options;
    SessionLogSwitch log{messages, options, [] { return std::int64_t{0}; }};
    QPlainTextEdit pane;
    TermScreen screen{pane};
    std::string echoed, mode;
    bool echoOn = false;
    bool applying = false;
    int flushes = 0;
    std::unique_ptr<TermTyping> typing;

    Keyboard() {
        link.number = 3;
        link.open = true;
        TermTyping::Display d;
        d.flush = [this] { ++flushes; };
        d.echo = [this](const std::string& text) { echoed += text; };
        d.echoOn = [this] { return echoOn; };
        d.showMode = [this](const std::string& m) { mode = m; };
        d.applyingText = [this] { return applying; };
        typing =
            std::make_unique<TermTyping>(pane, screen, port, log, clock, dialogs, messages, std::move(d));
    }
    // As the board's text reaches the pane.
    void Show(const std::string& text) {
        PaneBatch batch;
        batch.Show(text, PaneBatch::View{[this] { return screen.Length(); }});
        applying = true;
        screen.Apply(batch.Take());
        applying = false;
    }
};

} // namespace

class TermTypingTest : public QObject {
    Q_OBJECT
private slots:
    void keysGoToTheBoardOnlyWhileAPortIsOpen() {
        Keyboard k;
        QTest::keyClicks(&k.pane, "1 .");
        QTest::keyClick(&k.pane, Qt::Key_Return);
        QTest::keyClick(&k.pane, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(k.link.written, std::string("1 .\r\x03"));
        QVERIFY(k.pane.toPlainText().isEmpty()); // the board's echo shows them, not the pane
        QVERIFY(k.flushes > 0);                  // received text first
        QVERIFY(k.echoed.empty());
        k.echoOn = true;
        QTest::keyClick(&k.pane, Qt::Key_A);
        QCOMPARE(k.echoed, std::string("a"));

        k.link.open = false;
        k.link.written.clear();
        QVERIFY(!k.typing->KeyPress('x'));
        QVERIFY(!k.typing->Paste("words"));
        QVERIFY(k.link.written.empty());
    }

    void theHistoryReplacesWhatStandsAtThePrompt() {
        Keyboard k;
        QTest::keyClicks(&k.pane, "1 2 +");
        QTest::keyClick(&k.pane, Qt::Key_Return);
        QTest::keyClicks(&k.pane, "xy");
        k.link.written.clear();
        QTest::keyClick(&k.pane, Qt::Key_Up, Qt::ControlModifier);
        QCOMPARE(k.link.written, std::string("\b\b1 2 +"));
        QCOMPARE(k.typing->history.AtPrompt(), std::string("1 2 +"));
        QVERIFY(!k.typing->LineEditMode);     // the re-send mode's arrow it is not
        QVERIFY(!k.typing->HistoryKey(true)); // nothing older

        // A paste goes as typed, its line ends as the Enter key's CR.
        k.link.written.clear();
        QVERIFY(k.typing->Paste("dup\n."));
        QCOMPARE(k.link.written, std::string("dup\r."));
        QCOMPARE(k.typing->history.Lines().back(), std::string("1 2 +dup"));
    }

    void receivedTextShowsAtOnceUntilTheKeysEchoIsBack() {
        Keyboard k;
        QVERIFY(!k.typing->EchoArrived("ok")); // no key waits
        k.typing->KeyPress('w');
        QVERIFY(k.typing->EchoArrived("x")); // not yet the echo: still waiting
        QVERIFY(k.typing->EchoArrived("w")); // the echo, shown at once
        QVERIFY(!k.typing->EchoArrived("more"));
        k.typing->KeyPress('q');
        k.clock.SleepMs(150); // a board that never echoes
        QVERIFY(!k.typing->EchoArrived("late"));
        QVERIFY(!k.typing->EchoArrived("q"));
    }

    void theArrowsChooseARowToSendAgain() {
        Keyboard k;
        k.Show("1 2 + .\x06\r\n3 4 * .\x06\r\nok\r\n");
        QTest::keyClick(&k.pane, Qt::Key_Up);
        QVERIFY(k.typing->LineEditMode);
        QCOMPARE(k.typing->EditLine(), 2); // the row above the empty one the caret is on
        QCOMPARE(k.mode, std::string("Editing"));
        QTest::keyClick(&k.pane, Qt::Key_Up);
        QCOMPARE(k.typing->EditLine(), 1);
        QVERIFY(!k.typing->KeyPress('z')); // the keys choose now; nothing goes out
        k.link.written.clear();
        QTest::keyClick(&k.pane, Qt::Key_Return);
        QCOMPARE(k.link.written, std::string("3 4 * .\r")); // without the board's ACK
        QVERIFY(!k.typing->LineEditMode);
        QCOMPARE(k.mode, std::string());
        QVERIFY(k.messages.Text().find("3 4 * .") != std::string::npos);
    }

    // Enter sends the row that was chosen, whatever happened above it or at the end meanwhile.
    void theChosenRowStaysChosenWhileThePaneChanges() {
        std::string lines;
        for (int i = 0; i < 140; ++i)
            lines += "line " + std::to_string(i) + "\r\n";
        const std::string wide(3000, 'w'); // many rows once laid out, one until then
        struct Case {
            const char* what;
            std::string before;
            int ups; // from the empty last row
            std::function<void(Keyboard&)> meanwhile;
            std::string sent;
        };
        const std::vector<Case> cases = {
            {"the oldest lines go", lines, 2,
             [](Keyboard& k) {
                 k.screen.SetScrollback(100);
                 std::string more;
                 for (int i = 140; i < 160; ++i)
                     more += "line " + std::to_string(i) + "\r\n";
                 k.Show(more);
                 QVERIFY(k.pane.document()->blockCount() < 120);
             },
             "line 138\r"},
            {"rows above are laid out", "top\r\n" + wide + "\r\nmiddle\r\nlast\r\n", 2,
             [](Keyboard& k) {
                 const int rows = k.screen.RowCount();
                 k.pane.verticalScrollBar()->setValue(0); // the view, not the caret
                 k.pane.repaint();
                 QVERIFY(k.screen.RowCount() > rows);
             },
             "middle\r"},
            {"text arrives on the chosen empty row", "a\r\nb\r\n", 1,
             [](Keyboard& k) {
                 QTest::keyClick(&k.pane, Qt::Key_Down);
                 QCOMPARE(k.typing->EditLine(), 2);
                 k.Show("ok\r\n");
             },
             "ok\r"},
        };
        for (const Case& c : cases) {
            Keyboard k;
            k.pane.resize(400, 300);
            k.pane.show();
            QVERIFY(QTest::qWaitForWindowExposed(&k.pane));
            k.Show(c.before);
            QCoreApplication::processEvents(); // painted as a user sees it
            for (int i = 0; i < c.ups; ++i)
                QTest::keyClick(&k.pane, Qt::Key_Up);
            c.meanwhile(k);
            k.link.written.clear();
            QTest::keyClick(&k.pane, Qt::Key_Return);
            QVERIFY2(k.link.written == c.sent, (std::string(c.what) + ": " + k.link.written).c_str());
        }
    }
};

QTEST_MAIN(TermTypingTest)
#include "TermTyping_qtest.moc"
