#pragma once
#include "link/ComPort.h"
#include "link/Reconnect.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/RichPane.h"
#include "platform/SerialLink.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// One entry of the port list: "<none>" or "COMn", the device it stands for, and what finds
// that device again after adapters came and went (both empty for "<none>").
struct ListedPort {
    std::string name;
    std::string tooltip;
    std::string device;
};

// "<none>" and the system's ports, sorted as text, as the port list shows them.
std::vector<ListedPort> PortListEntries(const std::vector<PortEntry>& ports);
// The entry of `listed` a stored choice stands for: the stored name, else the stored device, else
// (only when the file named neither) the stored place; -1 for none. A remembered port that is not
// listed gives "<none>", so that whatever took its place is not opened by mistake.
int StoredPortEntry(const std::vector<ListedPort>& listed, int storedEntry, const std::string& name,
                    const std::string& device);

// The line settings as the three lists show them: indexes into BaudRates, StopBitEntries and
// DataBitEntries, -1 for none; and the "DTR Low" tick.
struct LineChoice {
    int baud = -1;
    int stopBits = -1;
    int dataBits = -1;
    bool dtrLow = false;
};

// The terminal's serial port: which port the list offers and which is chosen, the line
// settings, opening and closing, a port that goes away and comes back, and the board's reset
// and break. Commands throw what the link throws (the caller runs them as user commands); what
// the user is told goes to the message pane or a box.
class PortControl {
public:
    PortControl(SerialLink& link, Dialogs& dialogs, Clock& clock, RichPane& messages);
    ~PortControl() { Shut(); }
    // Closes the port; no event of it reaches its owner afterwards.
    void Shut();

    ComPort& Com() { return *com_; }
    SerialLink& Link() { return link_; }
    bool IsOpen() const { return link_.IsOpen(); }
    // Runs only until the first transmitter-empty event: an idle, connected program has no timer
    // of its own waking it.
    TickTimer& WriteTimer() { return *writeTimer_; }

    // Lists the ports again: "<none>" and the system's ports, sorted as text. The entry of the
    // port in use, -1 when it is not listed (or none is chosen).
    int RefreshList();
    const std::vector<ListedPort>& Listed() const { return listed_; }
    // The number after "COM" of an entry; 0 for "<none>" or no entry. Throws
    // std::invalid_argument for an entry whose number does not read.
    int PortNumberOfEntry(int entry) const;
    // StoredPortEntry of the list as it stands.
    int EntryOfStored(int storedEntry, const std::string& name, const std::string& device) const {
        return StoredPortEntry(listed_, storedEntry, name, device);
    }

    // The connect button: closes an open port, gives up a connection still being made, or opens
    // the chosen one (or says "Select a port first"). True when the port is open now; a network
    // port may open later, while the events run (`connected` tells).
    bool ConnectPressed();
    // A network port's connection is being made for the window; the port is not open yet.
    bool Connecting() const { return connecting_; }
    // Closes the port and gives up a connection being made (the window closing).
    void Close();
    // An entry of the port list chosen: an open port is closed and the new one opened in its
    // place ("<none>" leaves it closed, and says so); a connection being made is given up.
    void ChooseEntry(int entry);
    // The same at start: only while no port is open.
    void ChooseEntryWhileClosed(int entry);
    // One line setting chosen; applied to the open port at once.
    void ChooseBaud(int index);
    void ChooseStopBits(int index); // "1.5" gives two, and says so; none leaves them as they are
    // The data-bits entry that can be had for the one chosen ("4" gives "5", and says so).
    int UsableDataBits(int index);
    void ChooseDataBits(int index);
    // After a line setting changed: the open port is closed and opened again with it. A
    // network port keeps its connection (and a send running on it): an RFC 2217 port has taken
    // the setting in-band, and a raw one has none, which is said once. False when no port is
    // open (a connection being made takes the settings when it is there).
    bool Reopen();
    // Every line setting and DTR at once, as after opening.
    void ApplyLine(const LineChoice& line);
    void SetDtrLow(bool low);

    // The board's reset: DTR the other way for ResetPulseMs (during runs meanwhile, the
    // window's sign of it), then back, and what happened in the message pane.
    void PulseReset(bool dtrLow, const std::function<void()>& during);
    static constexpr int ResetPulseMs = 500;
    // A break of BreakMs on the open port; before runs first (what was received shows before it).
    void SendBreak(const std::function<void()>& before);
    static constexpr int BreakMs = 250;
    // How long the window waits for a network port's connection.
    static constexpr int ConnectTimeoutMs = NetworkConnectTimeoutMs;

    // "Reconnect automatically".
    void SetReconnect(bool on);
    bool ReconnectOn() const { return reconnect_->Enabled(); }
    bool Reconnecting() const { return reconnect_->Trying(); }

    // Whether the port is open now (the connect button follows it).
    std::function<void(bool open)> openChanged;
    // A connection is being made to `port` (empty: no longer).
    std::function<void(const std::string& port)> connectingTo;
    // A connect press opened the port: the line settings the window shows are to be applied.
    std::function<void()> connected;
    // The open port went away: the port is closed and the user is to be told `message`.
    std::function<void(const std::string& message)> lost;
    // A lost port is open again: the line settings the window shows are to be applied.
    std::function<void()> back;
    // Something that happened on the line that is neither sent nor received (the session log).
    std::function<void(const std::string& what)> lineEvent;

private:
    // An open that may take a while: done at once, or carried on by OpenProgressed.
    bool BeginOpen(bool isConnect);
    bool StepOpen(bool giveUp);
    void OpenInPlace(const std::string& failed);
    void OpenProgressed(bool giveUp);
    void EndConnecting();
    void GiveUpConnecting();
    std::string PortDescription() const;
    bool TryLostPort();
    void StopReconnect();
    void DeviceLost(const std::string& port, const std::string& error);
    void PortBack();
    void OpenChanged(bool open);
    std::string PortLabel() const;
    void Say(const std::string& text);

    SerialLink& link_;
    Dialogs& dialogs_;
    Clock& clock_;
    RichPane& messages_;
    std::unique_ptr<TickTimer> writeTimer_;
    std::unique_ptr<ComPort> com_;
    std::unique_ptr<Reconnect> reconnect_;
    std::unique_ptr<TickTimer> connectTimer_; // the connection's time-out
    bool connecting_ = false;
    bool connectPress_ = false; // the open under way is a connect press's
    std::string connectingTo_;
    std::int64_t reopenSince_ = -1; // when the reconnect's connection under way was started
    std::vector<ListedPort> listed_;
    std::string lostPort_;   // the port that went away, as it was named then
    std::string toldNoLine_; // the raw network port told it has no line settings
};
