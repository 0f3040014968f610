#include "terminal/PortControl.h"
#include "link/LineSettings.h"
#include "link/PortMap.h"
#include "platform/MessageLog.h"

#include <algorithm>
#include <exception>

PortControl::PortControl(SerialLink& link, Dialogs& dialogs, Clock& clock, RichPane& messages)
    : link_(link), dialogs_(dialogs), clock_(clock), messages_(messages),
      writeTimer_(clock.CreateTimer(1000)), com_(std::make_unique<ComPort>(link, dialogs, *writeTimer_)),
      reconnect_(std::make_unique<Reconnect>(
          clock, [this] { return TryLostPort(); }, [this] { PortBack(); })),
      connectTimer_(clock.CreateTimer(ConnectTimeoutMs)) {
    connectTimer_->OnTick([this] { OpenProgressed(true); });
    link_.OnOpenProgress([this] { OpenProgressed(false); });
    link_.OnDeviceLost(
        [this](const std::string& port, const std::string& error) { DeviceLost(port, error); });
    link_.OnNotice([this](const std::string& text) {
        MessageLog("\r" + text, Styles::None, Colours::Purple, messages_);
    });
}

void PortControl::Shut() {
    // The close may wait for what is queued, and hear the board meanwhile; only a notice of
    // what it had to drop is still wanted.
    link_.OnRxChar(nullptr);
    link_.OnTxEmpty(nullptr);
    link_.OnDeviceLost(nullptr);
    link_.OnOpenProgress(nullptr);
    try {
        link_.Close();
    } catch (...) {
    }
    link_.OnNotice(nullptr);
    connectTimer_->SetEnabled(false);
    connecting_ = false;
}

std::vector<ListedPort> PortListEntries(const std::vector<PortEntry>& ports) {
    std::vector<std::string> names{"<none>"};
    for (const PortEntry& p : ports)
        names.push_back(p.name);
    SortPortNames(names);
    std::vector<ListedPort> listed;
    for (const std::string& name : names) {
        ListedPort entry{name, {}, {}};
        auto it =
            std::find_if(ports.begin(), ports.end(), [&](const PortEntry& p) { return p.name == name; });
        if (it != ports.end()) {
            entry.tooltip = it->tooltip;
            entry.device = it->StableDevice();
        }
        listed.push_back(std::move(entry));
    }
    return listed;
}

int StoredPortEntry(const std::vector<ListedPort>& listed, int storedEntry, const std::string& name,
                    const std::string& device) {
    const int count = static_cast<int>(listed.size());
    if (!name.empty())
        for (int i = 1; i < count; ++i)
            if (listed[static_cast<std::size_t>(i)].name == name) return i;
    if (!device.empty())
        for (int i = 1; i < count; ++i)
            if (listed[static_cast<std::size_t>(i)].device == device) return i;
    // The remembered board is not here: whatever now stands at its old place is another device,
    // and pressing connect must not open it. Only a file that names no port goes by the place.
    if (!name.empty() || !device.empty()) return 0;
    return storedEntry >= 0 && storedEntry < count ? storedEntry : -1;
}

int PortControl::RefreshList() {
    listed_ = PortListEntries(link_.ListPorts());
    // The port in use stays chosen while it is still listed, so it is what gets saved.
    const int number = link_.PortNumber();
    for (int i = 1; number != 0 && i < static_cast<int>(listed_.size()); ++i) {
        int entry = 0;
        try {
            entry = PortNumberOfEntry(i);
        } catch (const std::exception&) {
        }
        if (entry == number) return i;
    }
    return -1;
}

int PortControl::PortNumberOfEntry(int entry) const {
    const bool listed = entry >= 0 && entry < static_cast<int>(listed_.size());
    return PortNumberOfText(listed ? listed_[static_cast<std::size_t>(entry)].name : std::string());
}

void PortControl::OpenChanged(bool open) {
    if (openChanged) openChanged(open);
}

bool PortControl::ConnectPressed() {
    StopReconnect();
    if (connecting_) {
        GiveUpConnecting();
        return false;
    }
    if (link_.IsOpen()) {
        const std::string was = PortDescription();
        link_.Close();
        Say("Disconnected from " + was);
        return false;
    }
    if (link_.PortNumber() == 0) {
        dialogs_.ShowMessage("Select a port first");
        return false;
    }
    return BeginOpen(true);
}

void PortControl::Close() {
    StopReconnect();
    EndConnecting();
    link_.Close();
}

bool PortControl::BeginOpen(bool isConnect) {
    connectPress_ = isConnect;
    return StepOpen(false);
}

// True once the port is open; false while the connection is still being made. A failure
// throws what the link throws, with nothing left under way.
bool PortControl::StepOpen(bool giveUp) {
    SerialLink::Opening step{};
    try {
        step = link_.OpenStep(giveUp);
    } catch (...) {
        EndConnecting();
        throw;
    }
    if (step == SerialLink::Opening::Underway) {
        if (!connecting_) {
            connecting_ = true;
            connectingTo_ = PortDescription();
            connectTimer_->Restart(ConnectTimeoutMs);
            Say("Connecting to " + connectingTo_ + " ...");
            if (connectingTo) connectingTo(connectingTo_);
        }
        return false;
    }
    const bool waited = connecting_;
    EndConnecting();
    if (waited) Say("Connected to " + connectingTo_);
    OpenChanged(true);
    if (connectPress_ && connected) connected();
    return true;
}

void PortControl::OpenProgressed(bool giveUp) {
    if (!connecting_) {
        // A reconnect's connection: its next try need not wait for the second.
        if (!giveUp) reconnect_->TryNow();
        return;
    }
    try {
        StepOpen(giveUp);
    } catch (const std::exception& e) {
        // As a connect that fails at once: the port closed, the reason in a box; and the pane
        // that said it was connecting says how that ended.
        OpenChanged(link_.IsOpen());
        MessageLog("\r" + std::string(e.what()), Styles::None, Colours::Red, messages_);
        dialogs_.ShowMessage(e.what());
    }
}

void PortControl::EndConnecting() {
    connectTimer_->SetEnabled(false);
    if (!connecting_) return;
    connecting_ = false;
    if (connectingTo) connectingTo({});
}

void PortControl::GiveUpConnecting() {
    EndConnecting();
    link_.Close();
    Say("Gave up connecting to " + connectingTo_);
}

// "COM20 (rfc2217://lab-pi:3000)": the name and what it stands for, as the list knows them.
std::string PortControl::PortDescription() const {
    const std::string name = PortLabel();
    for (const ListedPort& p : listed_)
        if (p.name == name && !p.tooltip.empty()) return name + " (" + p.tooltip + ")";
    return name;
}

void PortControl::ChooseEntry(int entry) {
    StopReconnect();
    if (connecting_) GiveUpConnecting(); // the choice is made on a closed port
    const int number = PortNumberOfEntry(entry);
    if (!link_.IsOpen()) {
        link_.SetPortNumber(number);
        return;
    }
    const std::string was = PortDescription();
    link_.Close();
    OpenChanged(false);
    link_.SetPortNumber(number);
    if (number == 0) {
        Say("Disconnected from " + was + ": no port chosen");
        dialogs_.ShowMessage("No port selected: the port is closed");
    } else {
        Say("Disconnected from " + was + ": " + PortDescription() + " chosen");
        OpenInPlace("could not be opened");
    }
}

// The open of a port in place of one that was open: when it fails, the pane says that the link
// has ended and why, as the box does for the moment.
void PortControl::OpenInPlace(const std::string& failed) {
    try {
        BeginOpen(false);
    } catch (const std::exception& e) {
        MessageLog("\r" + PortDescription() + " " + failed + ": " + e.what() + "; no port is open",
                   Styles::None, Colours::Red, messages_);
        throw;
    }
}

void PortControl::ChooseEntryWhileClosed(int entry) {
    if (!link_.IsOpen()) link_.SetPortNumber(PortNumberOfEntry(entry));
}

void PortControl::ChooseBaud(int index) {
    link_.SetBaudRate(BaudOfIndex(index).value_or(0));
}

void PortControl::ChooseStopBits(int index) {
    switch (index) {
    case 1:
        dialogs_.ShowMessage("Sorry 1.5 stop bits not available at this time, using 2");
        [[fallthrough]];
    case 0:
    case 2:
        link_.SetStopBits(StopBitsOfIndex(index));
        break;
    default:
        break; // no selection: unchanged
    }
}

int PortControl::UsableDataBits(int index) {
    if (index > 0) return index;
    dialogs_.ShowMessage("Sorry 4 data bits not available at this time -- using 5");
    return 1;
}

void PortControl::ChooseDataBits(int index) {
    link_.SetDataBits(DataBitsOfIndex(index));
}

bool PortControl::Reopen() {
    if (!link_.IsOpen()) return false;
    switch (link_.LineChangeNeeds()) {
    case SerialLink::LineChange::Applied:
        return true;
    case SerialLink::LineChange::Meaningless:
        if (toldNoLine_ != PortDescription()) {
            toldNoLine_ = PortDescription();
            Say(toldNoLine_ + " is a raw network port: it has no line settings, the server's own apply");
        }
        return true;
    case SerialLink::LineChange::Reopen:
        break;
    }
    OpenChanged(false);
    link_.Close();
    OpenInPlace("could not be opened again with the new line settings");
    return true;
}

void PortControl::ApplyLine(const LineChoice& line) {
    ChooseBaud(line.baud);
    // With no data-bits entry selected the data bits stay as they are.
    if (line.dataBits >= 0) ChooseDataBits(line.dataBits);
    link_.SetDtr(line.dtrLow);
    ChooseStopBits(line.stopBits);
}

void PortControl::SetDtrLow(bool low) {
    link_.SetDtr(low);
}

void PortControl::PulseReset(bool dtrLow, const std::function<void()>& during) {
    link_.SetDtr(!dtrLow);
    if (during) during();
    clock_.SleepMs(ResetPulseMs);
    link_.SetDtr(dtrLow);
    if (!link_.IsOpen())
        Say("No port is open: the board was not reset");
    else if (link_.HasDtr())
        Say("DTR pulsed " + std::to_string(ResetPulseMs) + " ms on " + PortLabel());
    else
        Say(PortLabel() + " has no DTR line: the board was not reset");
}

void PortControl::SendBreak(const std::function<void()>& before) {
    if (!link_.IsOpen()) {
        Say("No port is open: no break was sent");
        return;
    }
    if (before) before();
    if (link_.SendBreak(BreakMs)) {
        if (lineEvent) lineEvent("BREAK " + std::to_string(BreakMs) + " ms");
        Say("Break sent for " + std::to_string(BreakMs) + " ms on " + PortLabel());
    } else {
        Say(PortLabel() + " cannot send a break");
    }
}

// One try of the reconnect, the same step as a connect's. A connection under way as long as a
// connect may wait is given up, so that the next try starts afresh: a host that was down
// answers a new connection at once, the old one only at its next retransmission, which may be
// half a minute away.
bool PortControl::TryLostPort() {
    // Opened now, it would be taken from that program; it is looked at again at the next try.
    if (link_.HeldElsewhere()) return false;
    const bool late = reopenSince_ >= 0 && clock_.NowMs() - reopenSince_ >= ConnectTimeoutMs;
    try {
        if (link_.OpenStep(late) == SerialLink::Opening::Open) {
            reopenSince_ = -1;
            return link_.IsOpen();
        }
        if (reopenSince_ < 0) reopenSince_ = clock_.NowMs();
    } catch (const SerialError&) {
        reopenSince_ = -1;
    }
    return false;
}

// The user took over: a connection the reconnect was making goes too, before it can hold the
// server's device.
void PortControl::StopReconnect() {
    const bool trying = reconnect_->Trying();
    reconnect_->Stop();
    reopenSince_ = -1;
    if (trying && !link_.IsOpen()) link_.Close();
}

void PortControl::SetReconnect(bool on) {
    if (!on) StopReconnect();
    reconnect_->SetEnabled(on);
}

void PortControl::DeviceLost(const std::string& port, const std::string& error) {
    OpenChanged(false);
    lostPort_ = port;
    const bool taken = link_.HeldElsewhere();
    const bool trying = reconnect_->PortLost(taken);
    const std::string message = taken ? port + " was taken by another program; the port has been closed."
                                      : DeviceLostMessage(port, error);
    // The pane keeps it after the box is gone.
    MessageLog("\r" + message, Styles::None, Colours::Red, messages_);
    if (trying && taken)
        Say("It is opened again once that program lets it go");
    else if (trying)
        Say("Trying to open it again every second");
    else if (reconnect_->GaveUp())
        Say("It went away again as soon as it was back: no more tries (press connect to try again)");
    if (lost) lost(message);
}

void PortControl::PortBack() {
    OpenChanged(true);
    MessageLog("\r" + lostPort_ + " is back", Styles::None, Colours::Green, messages_);
    if (back) back();
}

std::string PortControl::PortLabel() const {
    const int n = link_.PortNumber();
    return n > 0 ? "COM" + std::to_string(n) : "the port";
}

void PortControl::Say(const std::string& text) {
    MessageLog("\r" + text, Styles::None, Colours::Teal, messages_);
}
