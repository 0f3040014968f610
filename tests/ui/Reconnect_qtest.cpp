// A port that goes away while connected: reopened once a second until it is back, unless the
// user switched that off or took over by choosing a port.
#include "platform/IniFile.h"
#include "support/TestProgram.h"

#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

namespace {

std::vector<PortEntry> TwoPorts() {
    return {{"COM1", "/dev/ttyS0"}, {"COM3", "/dev/serial/by-id/usb-board"}};
}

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
    QVERIFY(t.serial.open);
    t.serial.openError = "Cannot open COM3 (/dev/serial/by-id/usb-board): No such file or directory";
    t.serial.LoseDevice("COM3 (/dev/serial/by-id/usb-board)");
    QCoreApplication::processEvents();
    QVERIFY(!w.spdConnect->isChecked());
}

std::string Messages(TestProgram& t) {
    return t.term().rtMessages->toPlainText().toStdString();
}

} // namespace

class ReconnectTest : public QObject {
    Q_OBJECT
private slots:
    void aLostPortIsTriedEverySecondUntilItIsBack() {
        TestProgram t(TwoPorts());
        ConnectAndLose(t);
        const int before = t.serial.openAttempts;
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
        t.clock.RunUntil(t.clock.NowMs() + 5000);
        QCOMPARE(t.serial.openAttempts, after);
    }

    void choosingAPortEndsTheTries() {
        TestProgram t(TwoPorts());
        ConnectAndLose(t);
        t.clock.RunUntil(t.clock.NowMs() + 1500);
        Pick(t.term().cboPort, "COM1"); // closed: only chosen
        const int after = t.serial.openAttempts;
        t.serial.openError.reset();
        t.clock.RunUntil(t.clock.NowMs() + 5000);
        QCOMPARE(t.serial.openAttempts, after);
        QVERIFY(!t.serial.open);
    }

    void switchedOffInTheSerialMenuTheChoiceIsKept() {
        std::string saved;
        {
            TestProgram t(TwoPorts());
            t.term().FormActivate();
            QVERIFY(t.term().actReconnect->isChecked()); // on by default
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
        TestProgram t(TwoPorts(), {{"KelpoTED.ini", "[Comms]\r\nReconnect=0\r\n"}});
        t.term().FormActivate();
        QVERIFY(!t.term().actReconnect->isChecked());
    }
};

QTEST_MAIN(ReconnectTest)
#include "Reconnect_qtest.moc"
