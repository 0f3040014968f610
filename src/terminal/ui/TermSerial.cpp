// The terminal window's serial controls: port list, connect button, line settings and DTR.
#include "link/LineSettings.h"
#include "link/PortMap.h"
#include "platform/CommandGuard.h"
#include "platform/qt/Latin1.h"
#include "terminal/ui/TermKeys.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

void TfrmTerm::RefreshPors1Click() {
    RunCommand(services_.dialogs, [this] {
        const int inUse = port_->RefreshList();
        cboPort->clear();
        for (const ListedPort& entry : port_->Listed()) {
            cboPort->addItem(ToQt(entry.name));
            if (entry.tooltip.empty() && entry.device.empty()) continue;
            cboPort->setItemData(cboPort->count() - 1, ToQt(entry.tooltip), Qt::ToolTipRole);
            cboPort->setItemData(cboPort->count() - 1, ToQt(entry.device), Qt::UserRole);
        }
        cboPort->setCurrentIndex(inUse);
    });
}

int TfrmTerm::PortNumberOfEntry(int index) const {
    return port_->PortNumberOfEntry(index);
}

// The entry the list shows. The line-settings lists take only their own entries: a text typed
// there that is none of them leaves the entry chosen before.
int TfrmTerm::SelectedIndex(const QComboBox* list) const {
    if (!list->isEditable()) return list->currentIndex();
    int typed = list->findText(list->currentText(), Qt::MatchExactly);
    return typed < 0 ? list->currentIndex() : typed;
}

void TfrmTerm::ListEdited(QComboBox* list) {
    int i = list->currentIndex();
    if (list->findText(list->currentText(), Qt::MatchExactly) < 0)
        list->setEditText(i >= 0 ? list->itemText(i) : QString());
}

// After a choice the terminal pane takes the keys, except from a list that the user works with
// the keyboard: the next arrow key or Tab goes on from that list.
void TfrmTerm::FocusTermAfterChoice() {
    QWidget* focus = QApplication::focusWidget();
    if (keyedList_ && focus && (focus == keyedList_ || keyedList_->isAncestorOf(focus))) return;
    mmoTerm->setFocus(Qt::OtherFocusReason);
}

void TfrmTerm::ConnectButtonDown(bool down) {
    QSignalBlocker quiet(spdConnect); // the program's own setting is no press
    spdConnect->setChecked(down);
}

// Whatever fails on the way, the connect button tells the truth about the port, also while the
// error is on the screen.
void TfrmTerm::SerialCommand(const std::function<void()>& command) {
    RunCommand(services_.dialogs, [&] {
        try {
            command();
        } catch (...) {
            ConnectButtonDown(port_->IsOpen());
            throw;
        }
    });
    ConnectButtonDown(port_->IsOpen());
}

void TfrmTerm::spdConnectClick() {
    SerialCommand([this] {
        if (!port_->ConnectPressed()) return;
        reSetAll();
        mmoTerm->setFocus(Qt::OtherFocusReason);
    });
}

LineChoice TfrmTerm::ShownLine() const {
    return {SelectedIndex(cboBaudRate), SelectedIndex(cboStopBits), SelectedIndex(cboDataBits),
            actDTRLow->isChecked()};
}

void TfrmTerm::reSetAll() {
    for (QComboBox* list : {cboBaudRate, cboStopBits, cboDataBits})
        ListEdited(list); // a text left unfinished shows the entry used
    port_->ApplyLine(ShownLine());
}

void TfrmTerm::cboPortChange() {
    SerialCommand([this] {
        port_->ChooseEntry(cboPort->currentIndex());
        FocusTermAfterChoice();
    });
}

void TfrmTerm::PortChange() {
    if (port_->Reopen()) FocusTermAfterChoice();
}

void TfrmTerm::cboBaudRateChange() {
    SerialCommand([this] {
        port_->ChooseBaud(SelectedIndex(cboBaudRate));
        PortChange();
    });
}

void TfrmTerm::cboStopBitsChange() {
    SerialCommand([this] {
        port_->ChooseStopBits(SelectedIndex(cboStopBits));
        PortChange();
    });
}

void TfrmTerm::cboDataBitsChange() {
    SerialCommand([this] {
        const int chosen = SelectedIndex(cboDataBits);
        const int usable = port_->UsableDataBits(chosen);
        if (usable != chosen) cboDataBits->setCurrentIndex(usable);
        port_->ChooseDataBits(usable);
        PortChange();
    });
}

void TfrmTerm::DTRLow1Click() {
    // The action has flipped its tick already.
    RunCommand(services_.dialogs, [this] { port_->SetDtrLow(actDTRLow->isChecked()); });
}

void TfrmTerm::Reset1Click() {
    RunCommand(services_.dialogs, [this] {
        QPalette saved = mmoTerm->palette();
        port_->PulseReset(actDTRLow->isChecked(), [this, &saved] {
            QPalette black = saved;
            black.setColor(QPalette::Base, Qt::black);
            mmoTerm->setPalette(black);
            repaint();
            mmoTerm->viewport()->repaint();
        });
        mmoTerm->setPalette(saved);
    });
}

void TfrmTerm::SendBreak1Click() {
    RunCommand(services_.dialogs, [this] { port_->SendBreak([this] { FlushTerm(); }); });
}

// The port object's reports: the connect button, a port gone and a port back.
void TfrmTerm::WatchPort() {
    port_->openChanged = [this](bool open) { ConnectButtonDown(open); };
    port_->lost = [this](const std::string& message) {
        sends_->PortClosed();
        // Told once, outside the serial port's own signal.
        QTimer::singleShot(0, this, [this, message] { services_.dialogs.ShowMessage(message); });
    };
    // As a connect does: the line settings and DTR as the window shows them.
    port_->back = [this] { SerialCommand([this] { reSetAll(); }); };
    port_->lineEvent = [this](const std::string& what) { sessionLog_->Event(what); };
    actReconnect = mnuSerial->addAction("Reconnect &automatically");
    actReconnect->setCheckable(true);
    actReconnect->setChecked(port_->ReconnectOn());
    connect(actReconnect, &QAction::triggered, this,
            [this] { port_->SetReconnect(actReconnect->isChecked()); });
}
