// A port that goes away while connected: reopened once a second until it is back, unless the
// user switched that off or took over by choosing a port.
#include "platform/IniFile.h"
#include "platform/qt/QtDialogs.h"
#include "support/TestProgram.h"

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Each entry pairs the name in the port list with its device path, and messages join the two as
// "COM3 (/dev/serial/by-id/usb-board)". There are two, so that a test can lose one and choose the
// other.
std::vector<PortEntry> TwoPorts() {
    return {{"COM1", "/dev/ttyS0"}, {"COM3", "/dev/serial/by-id/usb-board"}};
}

// Qt emits activated only when the user picks an entry, not for setCurrentIndex, so the signal is
// sent by hand. The text must be in the list: findText gives -1 otherwise, which clears the
// selection.
void Pick(QComboBox* list, const QString& text) {
    list->setCurrentIndex(list->findText(text));
    emit list->activated(list->currentIndex());
}

// Connected to COM3, then the board unplugged.
void ConnectAndLose(TestProgram& t) {
    TfrmTerm& w = t.term();
    w.FormActivate();
    Pick(w.cboPort, "COM3");
    w.spdConnect->click();
    // A failing QVERIFY returns from this helper only. The test is marked failed, but its own body
    // still runs on.
    QVERIFY(t.serial.open);
    // Set before the loss, so that tries to reopen fail until a test resets it.
    t.serial.openError = "Cannot open COM3 (/dev/serial/by-id/usb-board): No such file or directory";
    t.serial.LoseDevice("COM3 (/dev/serial/by-id/usb-board)");
    QCoreApplication::processEvents();
    QVERIFY(!w.spdConnect->isChecked());
}

std::string Messages(TestProgram& t) {
    return t.term().rtMessages->toPlainText().toStdString();
}

} // namespace

// Each slot builds its own TestProgram, so nothing carries over from one to the next. Seconds pass
// on the program's simulated clock, by RunUntil, except in the test of the real message box, which
// runs on Qt's own timers.
class ReconnectTest : public QObject {
    Q_OBJECT
private slots:
    void aLostPortIsTriedEverySecondUntilItIsBack() {
        TestProgram t(TwoPorts());
        ConnectAndLose(t);
        // Counted as a difference, so the attempts made while connecting do not matter.
        const int before = t.serial.openAttempts;
        // Tries fall due 1000, 2000 and 3000 ms after the loss, which makes three. The extra 500
        // ms keeps the count away from the edge of a second, and the fourth try falls inside the
        // 1000 ms run further down.
        t.clock.RunUntil(t.clock.NowMs() + 3500);
        QCOMPARE(t.serial.openAttempts - before, 3);
        QVERIFY(!t.term().spdConnect->isChecked());

        t.serial.openError.reset(); // plugged in again
        t.clock.RunUntil(t.clock.NowMs() + 1000);
        QVERIFY(t.serial.open);
        QVERIFY(t.term().spdConnect->isChecked());
        QVERIFY(Messages(t).find("COM3 (/dev/serial/by-id/usb-board) is back") != std::string::npos);
        QCOMPARE(t.serial.number, 3);
        // Told once that it went away (a box), once that it is back (the pane); no more tries.
        QCOMPARE(t.dialogs.messages.size(), std::size_t{1});
        const int after = t.serial.openAttempts;
        // Long enough for five more tries, had the timer been left running.
        t.clock.RunUntil(t.clock.NowMs() + 5000);
        QCOMPARE(t.serial.openAttempts, after);
    }

    void theBoxAboutTheLossClosesItselfOnceThePortIsBackAndThePaneKeepsBoth() {
        TestProgram t(TwoPorts());
        ConnectAndLose(t);
        const std::string loss = "COM3 (/dev/serial/by-id/usb-board) went away; the port has been closed.";
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{loss});
        QVERIFY(Messages(t).find(loss) != std::string::npos);
        QVERIFY(Messages(t).find("Trying to open it again every second") != std::string::npos);
        QVERIFY(t.dialogs.withdrawn.empty());

        t.serial.openError.reset();
        t.clock.RunUntil(t.clock.NowMs() + 1000);
        QVERIFY(t.serial.open);
        // The box is withdrawn by its key, not by its text, and exactly once.
        QCOMPARE(t.dialogs.withdrawn, std::vector<std::string>{"port lost"});
        const std::string pane = Messages(t);
        QVERIFY(pane.find(loss) < pane.find("COM3 (/dev/serial/by-id/usb-board) is back"));
    }

    // The box itself: shown until withdrawn under its own key, and only that.
    void aWithdrawnBoxCloses() {
        // The real dialogs, not the recording ones of TestProgram. ShowWithdrawable does not
        // return while its box is up, so the checks are queued on timers beforehand and run inside
        // the box's own event loop.
        QtDialogs dialogs;
        std::vector<bool> shown;
        QTimer::singleShot(0, [&] {
            shown.push_back(QApplication::activeModalWidget() != nullptr);
            dialogs.Withdraw("another");
            // A second timer gives the event loop a turn, so a box wrongly closed by the other key
            // would be gone before it is looked at again.
            QTimer::singleShot(0, [&] {
                shown.push_back(QApplication::activeModalWidget() != nullptr);
                dialogs.Withdraw("port lost");
            });
        });
        // Should the box not close, this ends the test instead of hanging it.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] {
            if (QWidget* box = QApplication::activeModalWidget()) qobject_cast<QMessageBox*>(box)->done(0);
        });
        guard.start(5000);
        dialogs.ShowWithdrawable("COM3 went away", "port lost");
        // A single-shot timer is no longer active once it has fired, so this proves that Withdraw
        // closed the box and not the guard.
        QVERIFY(guard.isActive());
        QCOMPARE(shown, (std::vector<bool>{true, true}));
        QVERIFY(!QApplication::activeModalWidget());
    }

    // A port whose connection takes a while: the button says so and stays up; a press or
    // closing the window gives it up.
    void aConnectionBeingMadeShowsOnTheButtonUntilItIsThere() {
        TestProgram t(TwoPorts());
        TfrmTerm& w = t.term();
        w.FormActivate();
        Pick(w.cboPort, "COM3");
        // With this set, opening leaves the port in the connecting state until the test calls
        // Connection(). It stays set for the later presses too.
        t.serial.slowConnect = true;
        w.spdConnect->click();
        QVERIFY(t.serial.connecting);
        QVERIFY(!w.spdConnect->isChecked());
        QCOMPARE(w.spdConnect->toolTip(),
                 QString("Connecting to COM3 (/dev/serial/by-id/usb-board) - press to give up"));
        t.serial.Connection();
        t.pump.ProcessOnce();
        QVERIFY(t.serial.open);
        QVERIFY(w.spdConnect->isChecked());
        QCOMPARE(w.spdConnect->toolTip(), QString("Connect"));
        QCOMPARE(t.serial.dtrHistory, std::vector<bool>{false}); // the shown line applied once open

        w.spdConnect->click(); // closed
        w.spdConnect->click(); // connecting again
        QVERIFY(t.serial.connecting);
        w.spdConnect->click(); // given up
        QVERIFY(!t.serial.connecting);
        QVERIFY(!w.spdConnect->isChecked());
        QCOMPARE(w.spdConnect->toolTip(), QString("Connect"));

        w.spdConnect->click();
        QVERIFY(t.serial.connecting);
        w.close();
        QVERIFY(!t.serial.connecting);
        // One given up by the press, one by closing the window. The first connection was made and
        // then closed, so it does not count.
        QCOMPARE(t.serial.abandoned, 2);
        QVERIFY(t.dialogs.messages.empty());
    }

    void choosingAPortEndsTheTries() {
        TestProgram t(TwoPorts());
        ConnectAndLose(t);
        // One try has been made at 1000 ms and the next is due at 2000, so the choice falls
        // between two tries.
        t.clock.RunUntil(t.clock.NowMs() + 1500);
        Pick(t.term().cboPort, "COM1"); // closed: only chosen
        const int after = t.serial.openAttempts;
        // The port would open now, so a try left over would show both in the count and as an open
        // port.
        t.serial.openError.reset();
        t.clock.RunUntil(t.clock.NowMs() + 5000);
        QCOMPARE(t.serial.openAttempts, after);
        QVERIFY(!t.serial.open);
    }

    void switchedOffInTheSerialMenuTheChoiceIsKept() {
        std::string saved;
        {
            // The inner block ends this program before the second one is built; only the saved
            // text outlives it.
            TestProgram t(TwoPorts());
            t.term().FormActivate();
            QVERIFY(t.term().actReconnect->isChecked()); // on by default
            // Triggering a checkable action toggles it, so this turns it off before the port is
            // lost.
            t.term().actReconnect->trigger();
            ConnectAndLose(t);
            const int before = t.serial.openAttempts;
            t.clock.RunUntil(t.clock.NowMs() + 5000);
            QCOMPARE(t.serial.openAttempts, before);
            t.term().close();
            saved =
                IniFile::Load(t.bench.settingsFolder + "KelpoTED.ini").ReadString("Comms", "Reconnect", "");
        }
        QCOMPARE(saved, std::string("0"));
        // A new program started from a settings file with the value the first one saved, which
        // checks the reading as well as the writing.
        TestProgram t(TwoPorts(), {{"KelpoTED.ini", "[Comms]\r\nReconnect=0\r\n"}});
        t.term().FormActivate();
        QVERIFY(!t.term().actReconnect->isChecked());
    }
};

// Makes the QApplication that the widgets need. The moc file is included below it because the
// Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(ReconnectTest)
#include "Reconnect_qtest.moc"
