// The terminal window's serial controls: port list, connect button, line settings and DTR.
#include "link/LineSettings.h"
#include "link/PortMap.h"
#include "platform/CommandGuard.h"
#include "platform/qt/Latin1.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

void TfrmTerm::RefreshPors1Click() {
    RunCommand(services_.dialogs, [this] {
        std::vector<PortEntry> ports = services_.serial.ListPorts();
        std::vector<std::string> names{"<none>"};
        for (const PortEntry& p : ports)
            names.push_back(p.name);
        SortPortNames(names);
        cboPort->clear();
        for (const std::string& name : names) {
            cboPort->addItem(ToQt(name));
            auto it =
                std::find_if(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.name == name; });
            if (it != ports.end()) {
                cboPort->setItemData(cboPort->count() - 1, ToQt(it->tooltip), Qt::ToolTipRole);
                cboPort->setItemData(cboPort->count() - 1, ToQt(it->StableDevice()), Qt::UserRole);
            }
        }
        // The port in use stays chosen while it is still listed, so it is what gets saved.
        cboPort->setCurrentIndex(-1);
        int number = services_.serial.PortNumber();
        for (int i = 1; number != 0 && i < cboPort->count(); ++i) {
            int entry = 0;
            try {
                entry = PortNumberOfEntry(i);
            } catch (const std::exception&) {
            }
            if (entry == number) {
                cboPort->setCurrentIndex(i);
                break;
            }
        }
    });
}

int TfrmTerm::PortNumberOfEntry(int index) const {
    std::string text =
        index >= 0 && index < cboPort->count() ? FromQt(cboPort->itemText(index)) : std::string();
    return PortNumberOfText(text);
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

namespace {

// Tells whether a list is being worked with the keyboard or the mouse.
class KeyboardWatch : public QObject {
public:
    KeyboardWatch(QComboBox* list, QComboBox*& keyed) : QObject(list), list_(list), keyed_(keyed) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            keyed_ = list_;
        else if (event->type() == QEvent::MouseButtonPress && keyed_ == list_)
            keyed_ = nullptr;
        return false;
    }

private:
    QComboBox* list_;
    QComboBox*& keyed_;
};

} // namespace

void TfrmTerm::WatchKeyboard(QComboBox* list) {
    auto* watch = new KeyboardWatch(list, keyedList_);
    list->installEventFilter(watch);
    if (QLineEdit* edit = list->lineEdit()) edit->installEventFilter(watch);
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
            ConnectButtonDown(services_.serial.IsOpen());
            throw;
        }
    });
    ConnectButtonDown(services_.serial.IsOpen());
}

void TfrmTerm::spdConnectClick() {
    reconnect_->Stop();
    SerialCommand([this] {
        SerialLink& link = services_.serial;
        if (link.IsOpen()) {
            link.Close();
        } else if (link.PortNumber() != 0) {
            link.Open();
            ConnectButtonDown(true);
            reSetAll();
            mmoTerm->setFocus(Qt::OtherFocusReason);
        } else {
            services_.dialogs.ShowMessage("Select a port first");
        }
    });
}

void TfrmTerm::ApplyStopBits() {
    switch (SelectedIndex(cboStopBits)) {
    case 1:
        services_.dialogs.ShowMessage("Sorry 1.5 stop bits not available at this time, using 2");
        [[fallthrough]];
    case 0:
    case 2:
        services_.serial.SetStopBits(StopBitsOfIndex(SelectedIndex(cboStopBits)));
        break;
    default:
        break; // no selection: unchanged
    }
}

void TfrmTerm::reSetAll() {
    SerialLink& link = services_.serial;
    for (QComboBox* list : {cboBaudRate, cboStopBits, cboDataBits})
        ListEdited(list); // a text left unfinished shows the entry used
    int baud = SelectedIndex(cboBaudRate);
    link.SetBaudRate(baud >= 0 ? cboBaudRate->itemText(baud).toInt() : 0);
    // With no data-bits entry selected the data bits stay as they are (4 + -1 is no setting).
    int bits = SelectedIndex(cboDataBits);
    if (bits >= 0) link.SetDataBits(DataBitsOfIndex(bits));
    link.SetDtr(actDTRLow->isChecked());
    ApplyStopBits();
}

void TfrmTerm::cboPortChange() {
    reconnect_->Stop();
    SerialCommand([this] {
        SerialLink& link = services_.serial;
        int number = PortNumberOfEntry(cboPort->currentIndex());
        if (link.IsOpen()) {
            link.Close();
            ConnectButtonDown(false);
            link.SetPortNumber(number);
            if (number == 0) {
                services_.dialogs.ShowMessage("No port selected: the port is closed");
            } else {
                link.Open();
                ConnectButtonDown(true);
            }
        } else {
            link.SetPortNumber(number);
        }
        FocusTermAfterChoice();
    });
}

void TfrmTerm::PortChange() {
    SerialLink& link = services_.serial;
    if (!link.IsOpen()) return;
    ConnectButtonDown(false);
    link.Close();
    link.Open();
    ConnectButtonDown(true);
    FocusTermAfterChoice();
}

void TfrmTerm::cboBaudRateChange() {
    SerialCommand([this] {
        int i = SelectedIndex(cboBaudRate);
        services_.serial.SetBaudRate(i >= 0 ? cboBaudRate->itemText(i).toInt() : 0);
        PortChange();
    });
}

void TfrmTerm::cboStopBitsChange() {
    SerialCommand([this] {
        ApplyStopBits();
        PortChange();
    });
}

void TfrmTerm::cboDataBitsChange() {
    SerialCommand([this] {
        int i = SelectedIndex(cboDataBits);
        if (i <= 0) {
            services_.dialogs.ShowMessage("Sorry 4 data bits not available at this time -- using 5");
            cboDataBits->setCurrentIndex(1);
            services_.serial.SetDataBits(5);
        } else {
            services_.serial.SetDataBits(4 + i);
        }
        PortChange();
    });
}

void TfrmTerm::DTRLow1Click() {
    // The action has flipped its tick already.
    RunCommand(services_.dialogs, [this] { services_.serial.SetDtr(actDTRLow->isChecked()); });
}

void TfrmTerm::Reset1Click() {
    RunCommand(services_.dialogs, [this] {
        QPalette saved = mmoTerm->palette();
        services_.serial.SetDtr(!actDTRLow->isChecked());
        QPalette black = saved;
        black.setColor(QPalette::Base, Qt::black);
        mmoTerm->setPalette(black);
        repaint();
        mmoTerm->viewport()->repaint();
        services_.clock.SleepMs(ResetPulseMs);
        services_.serial.SetDtr(actDTRLow->isChecked());
        mmoTerm->setPalette(saved);
        if (!services_.serial.IsOpen())
            Say("No port is open: the board was not reset");
        else if (services_.serial.HasDtr())
            Say("DTR pulsed " + std::to_string(ResetPulseMs) + " ms on " + PortLabel());
        else
            Say(PortLabel() + " has no DTR line: the board was not reset");
    });
}

void TfrmTerm::DeviceLost(const std::string& port, const std::string& error) {
    ConnectButtonDown(false);
    lostPort_ = port;
    reconnect_->PortLost();
    sends_->PortClosed();
    // Told once, outside the serial port's own signal.
    QTimer::singleShot(0, this, [this, message = DeviceLostMessage(port, error)] {
        services_.dialogs.ShowMessage(message);
    });
}
