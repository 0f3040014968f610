/*
 * Drives the terminal window through its widgets, menu actions, key events and received bytes,
 * then checks what reached the serial port, the text pane and the message boxes. Each test builds
 * its own TestProgram, whose serial port, clock, dialogs and message pump are objects the test can
 * set and read. The usual path is to pick a port and line settings, press Connect, send keys or
 * call Receive, and compare the recorded bytes. Received text needs the pump to run, and text
 * waiting for the pane needs FlushTerm or a later pump turn, before the pane can be compared.
 */
#include "support/TestProgram.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QToolButton>
#include <QWheelEvent>

namespace {
// The ports are out of order, and text order (COM1, COM10, COM2) differs from numeric order (1, 2,
// 10). Tests that step through the list with the arrow keys rely on COM10 coming right after COM1.
std::vector<PortEntry> ThreePorts() {
    return {{"COM2", "/dev/ttyUSB0"}, {"COM10", "/dev/pts/9"}, {"COM1", "/dev/ttyS0"}};
}

// Acts as a user's choice from the list. setCurrentIndex alone does not emit activated, which Qt
// keeps for choices made by the user, so the signal is emitted by hand. The text must match an
// entry exactly: findText gives -1 otherwise, which clears the selection.
void Pick(QComboBox* list, const QString& text) {
    list->setCurrentIndex(list->findText(text));
    emit list->activated(list->currentIndex());
}

// Clicks the button, so the same call connects when the port is closed and disconnects when it is
// open.
void PressConnect(TfrmTerm& w) {
    w.spdConnect->click();
}

// Picks a port (the link's number follows only a pick) and two stop bits, then connects.
void Connect(TfrmTerm& w) {
    // Both picks come while the port is closed, so the press below makes the only open. Tests that
    // count opens start from 1 after this.
    Pick(w.cboPort, "COM1");
    Pick(w.cboStopBits, "2");
    PressConnect(w);
}

// The window shown and active, so that the focus is real.
void ShowActive(TfrmTerm& w) {
    w.show();
    // A failing QVERIFY returns from this function only; the calling test still runs its next
    // lines.
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QApplication::setActiveWindow(&w);
    QVERIFY(QTest::qWaitForWindowActive(&w));
}

QStringList Items(QComboBox* c) {
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}
} // namespace

// Qt Test runs every private slot here as a test of its own. No widget or port state passes from
// one to the next, because the program is built inside the slot.
class TermSerialTest : public QObject {
    Q_OBJECT
private slots:
    void portListIsSortedAsTextAndARefreshKeepsThePortChosen() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        QCOMPARE(Items(w.cboPort), (QStringList{"<none>", "COM1", "COM10", "COM2"}));
        // Row 2 is COM10 after sorting, so its tooltip must be the path that came with COM10 in
        // the unsorted list.
        QCOMPARE(w.cboPort->itemData(2, Qt::ToolTipRole).toString(), QString("/dev/pts/9"));
        QCOMPARE(w.cboPort->currentIndex(), 1); // creation selects the first port
        t.serial.SetPortNumber(10);
        t.serial.open = true;
        // Moves the list to COM1 without an activated signal, so the list and the link (still 10)
        // disagree. The refresh has to settle it in favour of the link.
        w.cboPort->setCurrentIndex(1);
        w.actRefreshPorts->trigger();
        QCOMPARE(w.cboPort->currentText(), QString("COM10")); // the port in use, still listed
        QVERIFY(t.serial.open); // a refresh touches neither the port nor its number
        QCOMPARE(t.serial.number, 10);
        QCOMPARE(w.PortNumberOfEntry(3), 2);
        QCOMPARE(w.PortNumberOfEntry(0), 0);
        QCOMPARE(w.PortNumberOfEntry(17), 0);
        t.serial.ports.erase(t.serial.ports.begin() + 1); // COM10 unplugged
        w.actRefreshPorts->trigger();
        QCOMPARE(w.cboPort->currentIndex(), -1);
        QCOMPARE(t.serial.number, 10);
    }

    // The click itself pushes the button down, so the refusal has to put it up again. It also
    // comes before any attempt to open, hence the open count of 0.
    void connectWithoutAPortAsksForOne() {
        TestProgram t;
        TfrmTerm& w = t.term();
        QCOMPARE(Items(w.cboPort), QStringList{"<none>"});
        PressConnect(w);
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"Select a port first"});
        QVERIFY(!w.spdConnect->isChecked());
        QCOMPARE(t.serial.openCount, 0);
    }

    void connectOpensAppliesTheLineSettingsAndDisconnects() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Pick(w.cboPort, "COM10");
        Pick(w.cboStopBits, "2");
        Pick(w.cboBaudRate, "9600");
        PressConnect(w);
        QVERIFY(t.serial.open);
        QVERIFY(w.spdConnect->isChecked());
        QCOMPARE(t.serial.number, 10);
        QCOMPARE(t.serial.baud, 9600);
        // Nothing was picked for the data bits: 8 is what the list shows from the start.
        QCOMPARE(t.serial.dataBits, 8);
        QCOMPARE(t.serial.stopBits, StopBits::Two);
        // Connecting drives DTR exactly once, to the state of the DTR action, which is unticked
        // here.
        QCOMPARE(t.serial.dtrHistory, std::vector<bool>{false});
        QVERIFY(t.dialogs.messages.empty());
        PressConnect(w);
        QVERIFY(!t.serial.open);
        QVERIFY(!w.spdConnect->isChecked());
    }

    void aFailedOpenShowsTheErrorAndTheButtonStaysUp() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Pick(w.cboPort, "COM2");
        Pick(w.cboStopBits, "2");
        t.serial.openError = "Cannot open COM2 (/dev/ttyUSB0): Permission denied";
        // Collects the button's state at the moment a message is shown. One entry in it also
        // proves that one message came up.
        std::vector<bool> downWhileShown;
        t.dialogs.whileShown = [&](const std::string&) {
            downWhileShown.push_back(w.spdConnect->isChecked());
        };
        PressConnect(w);
        QCOMPARE(downWhileShown, std::vector<bool>{false}); // already up while the error shows
        QCOMPARE(t.dialogs.messages,
                 std::vector<std::string>{"Cannot open COM2 (/dev/ttyUSB0): Permission denied"});
        QVERIFY(!t.serial.open);
        QVERIFY(!w.spdConnect->isChecked());
        // With the error removed, the same button press opens the port, so the failure left
        // nothing behind that blocks a second try.
        t.serial.openError.reset();
        PressConnect(w);
        QVERIFY(t.serial.open);
        QVERIFY(w.spdConnect->isChecked());
        // A reopen after a line-setting change that fails leaves it up too.
        t.serial.openError = "Cannot open COM2 (/dev/ttyUSB0): No such file or directory";
        // The port is open, so a new rate closes and reopens it, and the reopen meets the error
        // set above. The first failure and this one make the two messages counted below.
        Pick(w.cboBaudRate, "19200");
        QVERIFY(!t.serial.open);
        QVERIFY(!w.spdConnect->isChecked());
        QCOMPARE(t.dialogs.messages.size(), 2u);
    }

    // Qt's accessible toggle action changes the checked state without a clicked signal, while the
    // press action makes a real click. The port has to follow both, so connecting cannot hang on
    // clicked alone.
    void theAccessibleToggleAndPressConnectAsAClickDoes() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Pick(w.cboPort, "COM1");
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(w.spdConnect);
        QVERIFY(button && button->actionInterface());
        QAccessibleActionInterface* actions = button->actionInterface();
        QVERIFY(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()));
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(t.serial.open);
        QVERIFY(w.spdConnect->isChecked());
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QVERIFY(!t.serial.open);
        QVERIFY(!w.spdConnect->isChecked());
        actions->doAction(QAccessibleActionInterface::pressAction()); // an animated click
        // An animated click releases the button from a timer, so the port opens only once the
        // event loop has run; the macro waits for that.
        QTRY_VERIFY(t.serial.open);
        QVERIFY(w.spdConnect->isChecked());
        // One open from the first toggle and one from the press; the second toggle only closed the
        // port.
        QCOMPARE(t.serial.openCount, 2);
    }

    // Tab stays in the terminal pane, so the keyboard connects through the Serial menu's entry
    // and its shortcut, which go the button's own way; the entry shows the port's real state.
    void theKeyboardConnectsThroughTheSerialMenu() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        // Shortcuts reach a window only while it is active, so showing it is not enough for the
        // key chord below.
        ShowActive(w);
        Pick(w.cboPort, "COM1");
        w.mmoTerm->setFocus();
        QTest::keyClick(w.mmoTerm, Qt::Key_O, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(t.serial.open);
        QVERIFY(w.spdConnect->isChecked());
        QVERIFY(t.serial.written.empty()); // the chord is no key for the board
        // Stands for the user opening the menu. Both checks of the entry's tick come after this
        // signal.
        emit w.mnuSerial->aboutToShow();
        QVERIFY(w.actConnect->isChecked());
        w.actConnect->trigger();
        QVERIFY(!t.serial.open);
        QVERIFY(!w.spdConnect->isChecked());
        t.serial.openError = "Permission denied"; // a port that will not open leaves it unticked
        w.actConnect->trigger();
        QVERIFY(!w.spdConnect->isChecked());
        emit w.mnuSerial->aboutToShow();
        QVERIFY(!w.actConnect->isChecked());
    }

    // A changed entry on an open port would reopen it, so a stray wheel turn could cut the
    // connection. The counts after the loop show that the port was opened once and never closed.
    void aWheelNotchOverAListChangesNothing() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        w.show();
        Connect(w);
        for (QComboBox* list : {w.cboPort, w.cboBaudRate, w.cboStopBits, w.cboDataBits}) {
            int before = list->currentIndex();
            // One notch each way. A list standing on its first or last entry cannot move in one of
            // the directions, so a single direction could pass without proving anything.
            for (int delta : {-120, 120}) {
                // The wheel reaches the list's line edit first where it has one.
                QWidget* under = list->lineEdit() ? static_cast<QWidget*>(list->lineEdit()) : list;
                QPointF at(5, 5);
                QWheelEvent wheel(at, under->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                                  Qt::NoModifier, Qt::NoScrollPhase, false);
                QApplication::sendEvent(under, &wheel);
            }
            QCOMPARE(list->currentIndex(), before);
            // With the WheelFocus policy a wheel turn would also take the keyboard away from the
            // pane.
            QVERIFY(list->focusPolicy() != Qt::WheelFocus);
        }
        QCOMPARE(t.serial.openCount, 1);
        QCOMPARE(t.serial.closeCount, 0);
        QVERIFY(t.dialogs.messages.empty());
    }

    // The rate box can be edited, but only a text that is in its list counts. Any other text
    // leaves the last good rate in force: 38400 stays through "abc" and "xyz" until 115200 is
    // typed.
    void theBaudListTakesOnlyItsRates() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        w.show();
        Pick(w.cboBaudRate, "38400");
        Connect(w);
        w.cboBaudRate->lineEdit()->setFocus();
        w.cboBaudRate->lineEdit()->selectAll();
        QTest::keyClicks(w.cboBaudRate->lineEdit(), "abc");
        QTest::keyClick(w.cboBaudRate->lineEdit(), Qt::Key_Return);
        QCOMPARE(w.cboBaudRate->currentText(), QString("38400"));
        QCOMPARE(t.serial.baud, 38400);
        // Typed and left unfinished, a text that is no rate still is none at the next connect.
        w.cboBaudRate->setEditText("xyz");
        // The port is open, so the first press closes it and the second opens it again. That
        // second one meets "xyz" in the box and must still use 38400.
        PressConnect(w);
        PressConnect(w);
        QVERIFY(t.serial.open);
        QCOMPARE(t.serial.baud, 38400);
        // With the old text selected, the typed digits replace it instead of being added to it.
        w.cboBaudRate->lineEdit()->selectAll();
        QTest::keyClicks(w.cboBaudRate->lineEdit(), "115200");
        QTest::keyClick(w.cboBaudRate->lineEdit(), Qt::Key_Return);
        QCOMPARE(t.serial.baud, 115200); // a listed rate typed is a choice
        QVERIFY(t.dialogs.messages.empty());
    }

    // A list worked with the keyboard keeps the focus; a mouse pick hands it to the pane.
    void aListWorkedWithTheKeyboardKeepsTheFocus() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        ShowActive(w);
        Pick(w.cboStopBits, "2");
        w.cboPort->setFocus(Qt::BacktabFocusReason);
        QCOMPARE(w.cboPort->currentText(), QString("COM1"));
        QTest::keyClick(w.cboPort, Qt::Key_Down);
        QCOMPARE(w.cboPort->currentText(), QString("COM10"));
        // A single arrow key changes the link as a pick does: Down from COM1 gives COM10, the next
        // row in text order.
        QCOMPARE(t.serial.number, 10);
        QCOMPARE(QApplication::focusWidget(), w.cboPort);
        PressConnect(w);
        QVERIFY(t.serial.open);
        w.cboPort->setFocus(Qt::BacktabFocusReason);
        QTest::keyClick(w.cboPort, Qt::Key_Down); // connected: reopens on the next port
        QCOMPARE(t.serial.number, 2);
        QVERIFY(t.serial.open);
        QCOMPARE(QApplication::focusWidget(), w.cboPort);
        QTest::keyClick(w.cboPort, Qt::Key_Up);
        QCOMPARE(t.serial.number, 10);
        QCOMPARE(QApplication::focusWidget(), w.cboPort);

        // The baud list by keys, then by the mouse.
        w.cboBaudRate->setFocus(Qt::TabFocusReason);
        QTest::keyClick(w.cboBaudRate, Qt::Key_Down);
        // Compared with the list's own text, so the test does not depend on which rate comes next.
        QCOMPARE(t.serial.baud, w.cboBaudRate->currentText().toInt());
        QCOMPARE(QApplication::focusWidget(), w.cboBaudRate);
        // Pick sends no mouse event, so this click is what makes the choice after it a mouse pick.
        // The focus then goes to the pane, unlike after the arrow key above.
        QTest::mouseClick(w.cboBaudRate->lineEdit(), Qt::LeftButton);
        Pick(w.cboBaudRate, "9600");
        QCOMPARE(t.serial.baud, 9600);
        QCOMPARE(QApplication::focusWidget(), w.mmoTerm);
        QVERIFY(t.dialogs.messages.empty());
    }

    // Text typed over a data-bits or stop-bits entry that is none of them keeps the entry before.
    void badDataAndStopBitsTextKeepsTheLastEntry() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        ShowActive(w);
        Pick(w.cboPort, "COM1");
        QCOMPARE(w.cboDataBits->currentText(), QString("8"));
        QCOMPARE(w.cboStopBits->currentText(), QString("2"));
        // Both values differ from what the lists show (8 and 2). Finding 8 and Two after the
        // connect therefore proves that they were taken from the last good entries and not simply
        // left in the link.
        t.serial.dataBits = 6; // what the link held before
        t.serial.stopBits = StopBits::One;
        // When the loop goes on to the stop bits, the data-bits field loses the focus with its bad
        // text. Only the stop-bits field is still being edited at the connect.
        for (QComboBox* list : {w.cboDataBits, w.cboStopBits}) {
            list->lineEdit()->setFocus();
            list->lineEdit()->selectAll();
            QTest::keyClick(list->lineEdit(), Qt::Key_Space);
            QCOMPARE(list->currentText(), QString(" "));
        }
        PressConnect(w); // the stop-bits text is left unfinished
        QVERIFY(t.serial.open);
        QCOMPARE(t.serial.dataBits, 8);
        QCOMPARE(t.serial.stopBits, StopBits::Two);
        QCOMPARE(w.cboDataBits->currentText(), QString("8"));
        QCOMPARE(w.cboStopBits->currentText(), QString("2"));
        QVERIFY(t.dialogs.messages.empty());

        // Finished with Enter or by leaving the field, a bad text shows the entry again.
        w.cboDataBits->lineEdit()->setFocus();
        w.cboDataBits->lineEdit()->selectAll();
        QTest::keyClicks(w.cboDataBits->lineEdit(), "9");
        QTest::keyClick(w.cboDataBits->lineEdit(), Qt::Key_Return);
        QCOMPARE(w.cboDataBits->currentText(), QString("8"));
        QCOMPARE(t.serial.dataBits, 8);
        w.cboStopBits->lineEdit()->setFocus();
        w.cboStopBits->lineEdit()->selectAll();
        QTest::keyClicks(w.cboStopBits->lineEdit(), "x");
        // Moving the focus to another field is what finishes the stop-bits edit here; no Enter is
        // pressed.
        w.cboDataBits->lineEdit()->setFocus();
        QCOMPARE(w.cboStopBits->currentText(), QString("2"));
        QVERIFY(t.dialogs.messages.empty());
    }

    void choosingNoneWhileConnectedClosesThePort() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Connect(w);
        QVERIFY(t.serial.open);
        Pick(w.cboPort, "<none>");
        QVERIFY(!t.serial.open);
        QVERIFY(!w.spdConnect->isChecked());
        QCOMPARE(t.dialogs.messages, std::vector<std::string>{"No port selected: the port is closed"});
        QCOMPARE(t.serial.openCount, 1);
    }

    void oneAndAHalfStopBitsAreRefused() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        t.serial.stopBits = StopBits::One;
        Pick(w.cboStopBits, "1.5");
        QCOMPARE(t.dialogs.messages,
                 std::vector<std::string>{"Sorry 1.5 stop bits not available at this time, using 2"});
        QCOMPARE(t.serial.stopBits, StopBits::Two);
        // The list goes on showing 1.5 although the link uses 2, so list and link differ here.
        QCOMPARE(w.cboStopBits->currentText(), QString("1.5"));
        PressConnect(w); // and again at every connect
        QCOMPARE(t.dialogs.messages.size(), 2u);
    }

    void fourDataBitsAreRefused() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Pick(w.cboDataBits, "4");
        QCOMPARE(t.dialogs.messages,
                 std::vector<std::string>{"Sorry 4 data bits not available at this time -- using 5"});
        // Unlike 1.5 stop bits, the refused entry is replaced in the list too, so list and link
        // agree on 5.
        QCOMPARE(w.cboDataBits->currentText(), QString("5"));
        QCOMPARE(t.serial.dataBits, 5);
        Pick(w.cboDataBits, "7");
        QCOMPARE(t.serial.dataBits, 7);
    }

    // The DTR action is applied when the user connects and when it is triggered on an open port,
    // but not on the reopen that a new line setting causes. dtrHistory keeps every value driven,
    // in order.
    void aLineSettingChangeReopensAndLeavesDtrCleared() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Pick(w.cboStopBits, "2");
        w.actDTRLow->trigger(); // ticked; port closed, so the line is not driven yet
        QVERIFY(t.serial.dtrHistory.empty());
        Connect(w);
        QCOMPARE(t.serial.dtrHistory, std::vector<bool>{true});
        Pick(w.cboBaudRate, "115200");
        QCOMPARE(t.serial.baud, 115200);
        QCOMPARE(t.serial.openCount, 2);
        QCOMPARE(t.serial.dtrHistory, std::vector<bool>{true}); // not set again after the reopen
        QVERIFY(w.spdConnect->isChecked());
        // The port is open now, so taking off the tick drives the line at once and adds the false.
        w.actDTRLow->trigger();
        QCOMPARE(t.serial.dtrHistory, (std::vector<bool>{true, false}));
    }

    void resetPulsesDtrForHalfASecondWithAFlash() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        QColor before = w.mmoTerm->palette().color(QPalette::Base);
        w.actReset->trigger(); // closed: only the flash
        // The half second is counted on the program's test clock.
        QCOMPARE(t.clock.sleptMs, 500);
        QVERIFY(t.serial.dtrHistory.empty());
        // The flash must give the pane its old background back.
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Base), before);
        Connect(w);
        w.actReset->trigger();
        // The first false comes from connecting; the pulse adds true, then false to release the
        // line.
        QCOMPARE(t.serial.dtrHistory, (std::vector<bool>{false, true, false}));
    }

    void typingGoesToTheBoardWhileConnected() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        // Keys typed before the port opens are edited into the pane and are not sent later: the
        // bytes written below start with "cd".
        QTest::keyClicks(w.mmoTerm, "ab"); // closed: a plain editor
        QCOMPARE(w.mmoTerm->toPlainText(), QString("ab"));
        Connect(w);
        QTest::keyClicks(w.mmoTerm, "cd");
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        QCOMPARE(t.serial.written, std::string("cd\r"));
        QCOMPARE(w.mmoTerm->toPlainText(), QString("ab")); // only the board's echo would show it
        w.actEcho->trigger();
        QTest::keyClicks(w.mmoTerm, "e");
        QTest::keyClick(w.mmoTerm, Qt::Key_Backspace);
        QCOMPARE(t.serial.written, std::string("cd\re\b"));
        // Echoed characters wait before they show, so they are flushed first. The "e" is added and
        // the backspace takes it off again, which leaves "ab".
        w.FlushTerm();
        QCOMPARE(w.mmoTerm->toPlainText(), QString("ab")); // the echoed e and its backspace
    }

    void receivedTextShowsInThePane() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        t.serial.Receive("2 3 + . 5  ok\r");
        // The CR of the first piece has already ended the line, so the LF must not end another.
        // The x is then erased by its backspace, leaving just the first line and its line end.
        t.serial.Receive("\nx\b"); // a CR LF split across two reads is one line end
        t.pump.ProcessOnce();
        t.pump.ProcessOnce();
        t.pump.ProcessOnce(); // the second piece waits for the pane's next update
        QCOMPARE(w.mmoTerm->toPlainText(), QString("2 3 + . 5  ok\n"));
        // characterCount includes the document's closing paragraph mark, so one less is the last
        // place the caret can stand.
        QCOMPARE(w.mmoTerm->textCursor().position(), w.mmoTerm->document()->characterCount() - 1);
        // The buffer keeps the bytes as they came, with CR, LF and backspace, although the pane
        // shows their effect.
        QCOMPARE(w.Com().ReceiveBuffer, std::string("2 3 + . 5  ok\r\nx\b"));
    }

    void lineResendSendsTheChosenLineThenCarriageReturn() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        w.mmoTerm->setPlainText("line0\nline1\nline2\nline3\nok ");
        w.mmoTerm->moveCursor(QTextCursor::End); // where received text leaves it
        Connect(w);
        // The caret is on row 4, "ok ", and the first Up both enters the mode and chooses the row
        // above it, row 3.
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QVERIFY(w.Typing().LineEditMode);
        QCOMPARE(w.Typing().EditLine(), 3);
        QCOMPARE(w.lblMode->text(), QString("Editing"));
        QVERIFY(w.rtMessages->toPlainText().endsWith("\nSelect & edit Line to resend"));
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QCOMPARE(w.Typing().EditLine(), 2);
        // From row 2 the three Downs give 3, 4 and 4 again. The Up after them returns to row 3,
        // the row that is sent.
        QTest::keyClick(w.mmoTerm, Qt::Key_Down);
        QTest::keyClick(w.mmoTerm, Qt::Key_Down);
        QTest::keyClick(w.mmoTerm, Qt::Key_Down);
        QCOMPARE(w.Typing().EditLine(), 4); // never past the last line
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        // Text that arrives during the mode goes to the end of the pane and leaves the chosen row
        // alone. "ok " followed by " late" gives the two spaces checked below.
        t.serial.Receive(" late");
        t.pump.ProcessOnce();
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        QCOMPARE(t.serial.written, std::string("line3\r"));
        QVERIFY(w.mmoTerm->toPlainText().endsWith("ok  late"));
        QVERIFY(!w.Typing().LineEditMode);
        QCOMPARE(w.lblMode->text(), QString());
        QVERIFY(w.rtMessages->toPlainText().endsWith("\nline3"));
    }

    // The chosen row is kept apart from the caret: a click changes it, received text does not. The
    // control byte the board put after "ok" is left out of what is sent.
    void resendSendsTheRowTheCaretIsOnWithoutTheBoardsControls() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        // The click below is aimed at a row's place on the screen, so the pane has to be laid out.
        w.show();
        w.showText("2 3 + . 5  ok\x06\r\n1 0 / \x05\r\nok ");
        w.FlushTerm();
        Connect(w);
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        // The caret is on the third row after the text is shown, so Up chooses row 1; the click
        // then moves the choice to row 0.
        QCOMPARE(w.Typing().EditLine(), 1);
        QTextCursor first(w.mmoTerm->document()->firstBlock());
        QTest::mouseClick(w.mmoTerm->viewport(), Qt::LeftButton, {}, w.mmoTerm->cursorRect(first).center());
        QCOMPARE(w.CaretRow(), 0);
        QCOMPARE(w.Typing().EditLine(), 0);
        t.serial.Receive(" late"); // moves the caret to the end, not the choice
        t.pump.ProcessOnce();
        w.FlushTerm();
        QCOMPARE(w.Typing().EditLine(), 0);
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        QCOMPARE(t.serial.written, std::string("2 3 + . 5  ok\r"));
        QVERIFY(w.rtMessages->toPlainText().endsWith("\n2 3 + . 5  ok"));
    }

    // The time prefix is the pane's, not the board's: a stamped row goes out as it was received,
    // also after the tick is taken off.
    void aResentRowLeavesItsTimePrefixBehind() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        w.show(); // rows as the pane shows them: at its width, not at a hidden pane's
        // Twelve hours plus 1234 ms, which the prefix shows as 12:00:01.234.
        w.timeOfDay = [] { return std::int64_t(12 * 3600 * 1000 + 1234); };
        w.actTimestamps->trigger();
        // The second row arrives with text that looks just like a prefix. Only the one the pane
        // added may be removed, so matching the pattern over and over would take too much.
        w.showText("1 2 + . 3  ok\r\n12:00:01.234 x\r\nok ");
        w.FlushTerm();
        // With the tick off, the pane must still know which rows were stamped when they came in.
        w.actTimestamps->trigger();
        QCOMPARE(w.TermRow(1), std::string("12:00:01.234 12:00:01.234 x"));
        Connect(w);
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        QCOMPARE(t.serial.written, std::string("12:00:01.234 x\r")); // one prefix only
        t.serial.written.clear();
        // Each resend ends the mode, so the choice starts again from the bottom: the first Up
        // gives row 1, the second row 0.
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        QCOMPARE(t.serial.written, std::string("1 2 + . 3  ok\r"));
        QVERIFY(w.rtMessages->toPlainText().endsWith("\n1 2 + . 3  ok"));
    }

    // The pane's only row is empty, so Up chooses row 0 and Enter sends just the carriage return.
    // No transmitter event will come, and the clock still at 0 shows that nothing waited for one.
    void anEmptyRowIsResentAtOnce() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Connect(w);
        t.serial.txEmptyEvents = false; // no transmitter event was ever seen
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QTest::keyClick(w.mmoTerm, Qt::Key_Return);
        QCOMPARE(t.serial.written, std::string("\r"));
        QVERIFY(t.dialogs.messages.empty());
        QCOMPARE(t.clock.NowMs(), std::int64_t(0));
    }

    void inputMethodCharactersGoToTheBoardNotThePane() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        QInputMethodEvent closedCommit;
        closedCommit.setCommitString(QString::fromUtf8("\u00e9"));
        QApplication::sendEvent(w.mmoTerm, &closedCommit); // closed: a plain editor
        QCOMPARE(w.mmoTerm->toPlainText(), QString::fromUtf8("\u00e9"));
        w.mmoTerm->clear();
        Connect(w);
        QInputMethodEvent composing(QString::fromUtf8("\u00b4"), {}); // a dead key, pending
        QApplication::sendEvent(w.mmoTerm, &composing);
        // Text still being composed is not sent; only the commit is.
        QVERIFY(t.serial.written.empty());
        QInputMethodEvent commit;
        commit.setCommitString(QString::fromUtf8(".\"\u00e9\u20ac")); // the euro has no 8-bit code
        QApplication::sendEvent(w.mmoTerm, &commit);
        // Characters go out as single bytes: U+00E9 becomes E9, and the euro sign is dropped
        // without stopping the rest.
        QCOMPARE(t.serial.written, std::string(".\"\xe9"));
        QVERIFY(w.mmoTerm->toPlainText().isEmpty());
        // A compose sequence that ends in a key event with the character as its text.
        QTest::sendKeyEvent(QTest::Click, w.mmoTerm, Qt::Key_unknown, QString::fromUtf8("\u00fc"),
                            Qt::NoModifier);
        QCOMPARE(t.serial.written, std::string(".\"\xe9\xfc"));
        QVERIFY(w.mmoTerm->toPlainText().isEmpty());
    }

    void altChordsSendNothingButAltGrCharactersDo() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Connect(w);
        QTest::keyClick(w.mmoTerm, Qt::Key_X, Qt::AltModifier);
        // Ctrl+Alt+X must send neither a control code nor a plain x.
        QTest::keyClick(w.mmoTerm, Qt::Key_X, Qt::ControlModifier | Qt::AltModifier);
        QTest::keyClick(w.mmoTerm, Qt::Key_Return, Qt::AltModifier);
        QVERIFY(t.serial.written.empty());
        QVERIFY(w.mmoTerm->toPlainText().isEmpty());
        // AltGr reaches the program as the character it makes, without Alt.
        QTest::sendKeyEvent(QTest::Click, w.mmoTerm, Qt::Key_At, QString("@"), Qt::GroupSwitchModifier);
        QTest::keyClick(w.mmoTerm, Qt::Key_X);
        QCOMPARE(t.serial.written, std::string("@x"));
    }

    // While connected, every way of pasting sends the text to the board and leaves the pane alone.
    // The exception is re-send mode, where a paste edits the pane and sends nothing.
    void pastingGoesToTheBoardWhileConnected() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        QGuiApplication::clipboard()->setText("1 2 +\n.\r\n");
        QTest::keyClick(w.mmoTerm, Qt::Key_V, Qt::ControlModifier); // closed: the pane's own paste
        QCOMPARE(w.mmoTerm->toPlainText(), QString("1 2 +\n.\n"));
        QMenu* closedMenu = w.TermContextMenu({0, 0});
        QAction* toBoard = nullptr;
        for (QAction* a : closedMenu->actions())
            if (a->text() == "Paste to board") toBoard = a;
        QVERIFY(toBoard && !toBoard->isEnabled());
        // The caller owns the menu it gets from TermContextMenu; the second one below is held by a
        // unique_ptr for the same reason.
        delete closedMenu;

        w.mmoTerm->clear();
        Connect(w);
        // Both kinds of line end in the clipboard text, LF and CR LF, become one carriage return
        // each.
        const std::string once = "1 2 +\r.\r";
        QTest::keyClick(w.mmoTerm, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(t.serial.written, once);
        QTest::keyClick(w.mmoTerm, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(t.serial.written, once + once);
        std::unique_ptr<QMenu> menu(w.TermContextMenu({0, 0}));
        QAction* paste = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == "Paste to board") toBoard = a;
            if (a->objectName() == "edit-paste") paste = a;
        }
        QVERIFY(toBoard && toBoard->isEnabled() && paste);
        toBoard->trigger();
        // A disabled action ignores trigger(), so the entry is enabled first, whatever state the
        // menu gave it.
        paste->setEnabled(true);
        paste->trigger(); // the editor's own Paste goes to the board too
        // One copy for each way used: Ctrl+V, Ctrl+Shift+V, the "Paste to board" entry and the
        // editor's own Paste.
        QCOMPARE(t.serial.written, once + once + once + once);
        QVERIFY(w.mmoTerm->toPlainText().isEmpty());

        QTest::keyClick(w.mmoTerm, Qt::Key_Up); // re-send mode edits the row in place
        QTest::keyClick(w.mmoTerm, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(t.serial.written, once + once + once + once);
        QCOMPARE(w.mmoTerm->toPlainText(), QString("1 2 +\n.\n"));
    }

    // Escape in the mode only leaves it: a board would read the ESC as the start of a sequence.
    void escapeLeavesTheModeAndGoesOutOnlyFromOutsideIt() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        w.mmoTerm->setPlainText("only");
        Connect(w);
        QTest::keyClick(w.mmoTerm, Qt::Key_Up);
        QCOMPARE(w.Typing().EditLine(), 0);
        QTest::keyClicks(w.mmoTerm, "z"); // edits locally in the mode
        QVERIFY(t.serial.written.empty());
        QTest::keyClick(w.mmoTerm, Qt::Key_Escape);
        QVERIFY(!w.Typing().LineEditMode);
        QVERIFY(t.serial.written.empty());
        // Leaving the mode puts the caret back at the end, where received text goes. The local
        // edit stays in the pane: the z typed at the start makes "zonly".
        QCOMPARE(w.mmoTerm->textCursor().position(), w.mmoTerm->document()->characterCount() - 1);
        QCOMPARE(w.mmoTerm->toPlainText(), QString("zonly"));
        QTest::keyClick(w.mmoTerm, Qt::Key_Escape);
        QCOMPARE(t.serial.written, std::string("\x1b"));
    }

    // Clearing does not end re-send mode, but a chosen row 2 would point past the single empty row
    // that is left, so the choice goes back to 0.
    void clearScreenEmptiesThePaneOnly() {
        TestProgram t;
        TfrmTerm& w = t.term();
        w.mmoTerm->setPlainText("abc\ndef\nghi");
        w.Typing().LineEditMode = true;
        w.Typing().SetEditLine(2);
        w.actClearScreen->trigger();
        QVERIFY(w.mmoTerm->toPlainText().isEmpty());
        QVERIFY(w.Typing().LineEditMode);
        QCOMPARE(w.Typing().EditLine(), 0); // the chosen row went with the text: Enter sends an empty one
    }

    void fontAndBackgroundDialogs() {
        TestProgram t;
        TfrmTerm& w = t.term();
        // pickColour and pickFont take the place of the dialogs: they change the value through the
        // reference and return whether the user accepted.
        w.pickColour = [](QColor& c) {
            c = QColor(1, 2, 3);
            return true;
        };
        w.actBackground->trigger();
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Base), QColor(1, 2, 3));
        w.pickColour = [](QColor& c) {
            // The colour is changed although the pick is cancelled, so the window has to go by the
            // returned false and not by the value.
            c = QColor(9, 9, 9);
            return false; // cancelled
        };
        w.actBackground->trigger();
        QCOMPARE(w.mmoTerm->palette().color(QPalette::Base), QColor(1, 2, 3));
        w.pickFont = [](QFont& f, QColor&) {
            f = QFont("Courier", 11);
            return true;
        };
        w.actFont->trigger();
        QCOMPARE(w.mmoTerm->font().pointSize(), 11);
        // A picked font is laid out as fast as the first one: no cosmetic shaping.
        QVERIFY(w.mmoTerm->font().styleStrategy() & QFont::PreferNoShaping);
    }

    void aLostDeviceClosesThePortAndSaysSoOnce() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        Connect(w);
        t.serial.LoseDevice("COM1 (/dev/ttyS0)", "Resource temporarily unavailable");
        // Lets the event loop run before the window and the messages are checked.
        QCoreApplication::processEvents();
        QVERIFY(!w.spdConnect->isChecked());
        // Exactly one message, and it names the device but not the reason given to LoseDevice.
        QCOMPARE(t.dialogs.messages,
                 std::vector<std::string>{"COM1 (/dev/ttyS0) went away; the port has been closed."});
    }

    // Tab is the board's; Ctrl+Tab and Ctrl+Shift+Tab take the keyboard out of the pane, to the
    // line settings and the port list, sending nothing.
    void ctrlTabLeavesTheTerminalPane() {
        TestProgram t(ThreePorts());
        TfrmTerm& w = t.term();
        ShowActive(w);
        Connect(w);
        w.mmoTerm->setFocus();
        QTRY_VERIFY(w.mmoTerm->hasFocus());
        t.serial.written.clear();
        QTest::keyClick(w.mmoTerm, Qt::Key_Tab);
        QCOMPARE(t.serial.written, std::string("\t"));
        QVERIFY(w.mmoTerm->hasFocus());
        // Emptied once for both chords, so the last check covers Ctrl+Shift+Tab and Ctrl+Tab
        // together.
        t.serial.written.clear();
        QTest::keyClick(w.mmoTerm, Qt::Key_Tab, Qt::ControlModifier | Qt::ShiftModifier);
        QWidget* focus = QApplication::focusWidget();
        // An editable list may pass the focus on to its line edit, so a child of the list counts
        // as well.
        QVERIFY(focus == w.cboDataBits || w.cboDataBits->isAncestorOf(focus));
        w.mmoTerm->setFocus();
        QTest::keyClick(w.mmoTerm, Qt::Key_Tab, Qt::ControlModifier);
        QVERIFY(!w.mmoTerm->hasFocus());
        QCOMPARE(t.serial.written, std::string());
    }
};

// Creates the application object and runs the slots. The .moc file has to be included here because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TermSerialTest)
#include "TermSerial_qtest.moc"
