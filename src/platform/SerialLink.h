#pragma once
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

enum class StopBits { One, Two };

struct PortEntry {
    PortEntry(std::string n, std::string tip, int num = 0, std::string dev = {}, std::string byId = {})
        : name(std::move(n)), tooltip(std::move(tip)), number(num), device(std::move(dev)),
          byIdPath(std::move(byId)) {}
    std::string name;     // "COM" + number, as the port list shows it
    std::string tooltip;  // the device behind it
    int number = 0;       // the number after "COM"
    std::string device;   // what is opened for it
    std::string byIdPath; // its /dev/serial/by-id link, which names the same adapter next time
    // What finds this port again after adapters came and went.
    const std::string& StableDevice() const {
        return !byIdPath.empty() ? byIdPath : !device.empty() ? device : tooltip;
    }
};

class SerialError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What the user is told when the open device fails under the program. Error texts that name no
// cause (left over from an earlier call, or the "try again" of a read that found the device
// gone) are not passed on.
std::string DeviceLostMessage(const std::string& port, const std::string& error);

// How long an open waits for a network port's connection, the lookup of its host's name
// included (a refusal or an unknown host end it sooner).
constexpr int NetworkConnectTimeoutMs = 3000;

// What one write may hand the port: its output queue holds this many bytes.
constexpr std::size_t SerialQueueBytes = 64000;

// The serial component as the program uses it. Events are delivered on the GUI thread while it
// processes events, never from another thread. Fixed line settings: no parity, no flow control,
// DTR and RTS cleared when the port opens, input flushed right after open.
class SerialLink {
public:
    virtual ~SerialLink() = default;

    virtual std::vector<PortEntry> ListPorts() = 0;
    virtual bool IsOpen() const = 0;
    virtual int PortNumber() const = 0;
    virtual void SetPortNumber(int number) = 0; // throws SerialError while open
    // Opens at once, waiting for a network connection up to NetworkConnectTimeoutMs. Throws
    // SerialError with the device's text.
    virtual void Open() = 0;
    // Opening without waiting: starts the open, or looks how far the one started has got. A
    // local device opens at once; a network port is Underway while its connection is made, and
    // OnOpenProgress tells when to look again. Throws SerialError as Open does when it failed
    // (the next step starts afresh). With giveUp the caller waits no longer: an open still
    // underway is abandoned and fails as one that timed out.
    enum class Opening { Open, Underway };
    virtual Opening OpenStep(bool giveUp = false) {
        (void)giveUp;
        Open();
        return Opening::Open;
    }
    virtual void Close() = 0; // nothing when closed; an open underway is abandoned
    // Whether another of our programs has the port last opened now (a network port a server
    // gives to whoever connects last): taking it back would take it from that program.
    virtual bool HeldElsewhere() { return false; }

    // Stored; applied at once to an open port (SerialError when the device refuses).
    virtual void SetBaudRate(int rate) = 0;
    // What a line setting changed on the open port needs besides: a local device is opened again
    // with it; a remote RFC 2217 port has taken it in-band, on the connection it has; a raw TCP
    // port has no line settings at all.
    enum class LineChange { Reopen, Applied, Meaningless };
    virtual LineChange LineChangeNeeds() const { return LineChange::Reopen; }
    virtual void SetDataBits(int bits) = 0;
    virtual void SetStopBits(StopBits bits) = 0;
    virtual void SetDtr(bool asserted) = 0; // nothing while closed; no DTR line is no error
    // Whether the open device has the line the last SetDtr drove (a pseudo-terminal has none).
    virtual bool HasDtr() const { return IsOpen(); }
    // Holds the line in the break state for ms (blocking, no events). False when the port is
    // closed or its device cannot send a break.
    virtual bool SendBreak(int ms) {
        (void)ms;
        return false;
    }

    virtual void WriteText(const std::string& text) = 0; // SerialError when the queue has no room
    virtual void WriteChar(char c) = 0;
    virtual std::string ReadText() = 0; // everything waiting, possibly empty

    void OnRxChar(std::function<void()> f) { rxChar_ = std::move(f); }
    void OnTxEmpty(std::function<void()> f) { txEmpty_ = std::move(f); }
    // The open device failed under us (unplugged): the link has closed itself already. port names
    // the port and its device; error is the system's text for the failure, possibly empty.
    using DeviceLostHandler = std::function<void(const std::string& port, const std::string& error)>;
    void OnDeviceLost(DeviceLostHandler f) { deviceLost_ = std::move(f); }
    // Something the user should know that is no failure (a remote port that did not confirm a
    // setting); each is said once.
    void OnNotice(std::function<void(const std::string& text)> f) { notice_ = std::move(f); }
    // An open underway got further (connected or failed): time for the next OpenStep.
    void OnOpenProgress(std::function<void()> f) { openProgress_ = std::move(f); }

protected:
    void RaiseRxChar() {
        if (rxChar_) rxChar_();
    }
    void RaiseTxEmpty() {
        if (txEmpty_) txEmpty_();
    }
    void RaiseDeviceLost(const std::string& port, const std::string& error) {
        if (deviceLost_) deviceLost_(port, error);
    }
    void RaiseNotice(const std::string& text) {
        if (notice_) notice_(text);
    }
    void RaiseOpenProgress() {
        if (openProgress_) openProgress_();
    }

private:
    std::function<void()> rxChar_, txEmpty_, openProgress_;
    DeviceLostHandler deviceLost_;
    std::function<void(const std::string&)> notice_;
};
