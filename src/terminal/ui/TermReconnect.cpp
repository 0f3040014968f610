// The terminal window and a port that goes away and comes back; what a remote port tells.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QMenu>

void TfrmTerm::WatchPort() {
    reconnect_ = std::make_unique<Reconnect>(
        services_.clock, [this] { return TryReopen(); }, [this] { PortBack(); });
    actReconnect = mnuSerial->addAction("Reconnect &automatically");
    actReconnect->setCheckable(true);
    actReconnect->setChecked(reconnect_->Enabled());
    connect(actReconnect, &QAction::triggered, this,
            [this] { reconnect_->SetEnabled(actReconnect->isChecked()); });
    services_.serial.OnNotice([this](const std::string& text) {
        MessageLog("\r" + text, Styles::None, Colours::Purple, Messages());
    });
}

bool TfrmTerm::TryReopen() {
    return services_.serial.Reopen(); // still away: the next second tries again
}

void TfrmTerm::PortBack() {
    ConnectButtonDown(true);
    MessageLog("\r" + lostPort_ + " is back", Styles::None, Colours::Green, Messages());
    // As a connect does: the line settings and DTR as the window shows them.
    SerialCommand([this] { reSetAll(); });
}
