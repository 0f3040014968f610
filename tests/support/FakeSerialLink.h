#pragma once
#include "platform/SerialLink.h"
#include "support/FakeClock.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// A serial link with nothing behind it. Writes are recorded; the transmitter-empty event is
// posted to the fake pump after each write (unless silenced); received text is injected.
class FakeSerialLink : public SerialLink {
public:
    explicit FakeSerialLink(FakeEventPump& pump) : pump_(pump) {}

    std::vector<PortEntry> ListPorts() override { return ports; }
    bool IsOpen() const override { return open; }
    int PortNumber() const override { return number; }
    void SetPortNumber(int n) override {
        if (open) throw SerialError("Cannot change the port while it is open");
        number = n;
    }
    void Open() override;
    void Close() override {
        if (connecting) ++abandoned;
        connecting = false;
        if (open) ++closeCount;
        open = false;
    }
    bool HeldElsewhere() override { return heldElsewhere; }
    // With slowConnect, as a network port: Underway until Connection() says how it ended.
    Opening OpenStep(bool giveUp = false) override;
    // The connection being made is there (error empty) or failed with error; the progress event
    // follows through the pump.
    void Connection(const std::string& error = "");
    void SetBaudRate(int rate) override;
    LineChange LineChangeNeeds() const override { return lineChange; }
    void SetDataBits(int bits) override { dataBits = bits; }
    void SetStopBits(StopBits bits) override { stopBits = bits; }
    void SetDtr(bool asserted) override {
        if (open) dtrHistory.push_back(asserted);
    }
    bool HasDtr() const override { return open && hasDtr; }
    bool SendBreak(int ms) override {
        if (!open || !canBreak) return false;
        breaks.push_back(ms);
        return true;
    }
    void WriteText(const std::string& text) override;
    void WriteChar(char c) override { WriteText(std::string(1, c)); }
    std::string ReadText() override {
        std::string t;
        t.swap(pending_);
        return t;
    }

    // Queues text as if the device had sent it; the receive event follows through the pump.
    void Receive(const std::string& text);
    void LoseDevice(const std::string& port, const std::string& error = "") {
        open = false;
        RaiseDeviceLost(port, error);
    }

    std::vector<PortEntry> ports;
    bool open = false;
    int number = 0;
    int baud = 0;
    int dataBits = 8;
    StopBits stopBits = StopBits::Two;
    std::vector<bool> dtrHistory;
    bool hasDtr = true;
    bool canBreak = true;
    std::vector<int> breaks; // the length of every break sent
    std::string written;
    int openCount = 0, closeCount = 0;
    int openAttempts = 0;                 // failed ones too
    std::optional<std::string> openError; // Open throws this text
    bool slowConnect = false;
    bool connecting = false;               // a connection is being made
    int abandoned = 0;                     // connections closed while being made
    std::optional<std::string> connection; // how the one being made ended ("" made)
    std::string timedOut = "Cannot open the port: Socket operation timed out";
    bool txEmptyEvents = true;
    bool heldElsewhere = false; // another program of ours has the port now
    LineChange lineChange = LineChange::Reopen;
    // A write that would not fit the output queue is refused, as a real port's is.
    std::optional<std::size_t> queueLimit;
    // Sees every write after its transmitter-empty event has been posted, as a device that
    // answers would (a scripted board hangs here).
    std::function<void(const std::string&)> onWrite;

private:
    FakeEventPump& pump_;
    std::string pending_;
};
