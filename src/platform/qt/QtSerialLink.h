#pragma once
#include "platform/Clock.h"
#include "platform/SerialLink.h"
#include "platform/qt/PortClaim.h"
#include "platform/qt/QtNetworkPort.h"

#include <QObject>
#include <QSerialPort>
#include <memory>
#include <set>

// The serial link over QSerialPort. Which device a port number opens is the caller's: the port
// list is asked afresh at each listing and open. A device named rfc2217://HOST:PORT or
// socket://HOST:PORT is a port on another machine (QtNetworkPort).
class QtSerialLink : public QObject, public SerialLink {
    Q_OBJECT
public:
    using PortList = std::function<std::vector<PortEntry>()>;
    QtSerialLink(Clock& clock, PortList ports);
    ~QtSerialLink() override;

    std::vector<PortEntry> ListPorts() override;
    bool IsOpen() const override;
    int PortNumber() const override { return number_; }
    void SetPortNumber(int number) override;
    void Open() override;
    Opening OpenStep(bool giveUp = false) override;
    // What is still queued goes first, waited for as WaitWritten(CloseDrainMs) waits; what did
    // not leave by then is dropped, and a notice says how much.
    void Close() override;
    bool HeldElsewhere() override;
    // For the window: a network port another of our programs has (a kpsend run) is refused as
    // a local device in use is, instead of being taken from it. kpsend itself takes the port.
    void SetLeaveClaimedPorts(bool leave) { leaveClaimed_ = leave; }
    static constexpr int CloseDrainMs = 2000;
    // Drops what is queued: for a program that has to end now.
    void CloseWithoutWaiting();
    void SetBaudRate(int rate) override;
    LineChange LineChangeNeeds() const override;
    void SetDataBits(int bits) override;
    void SetStopBits(StopBits bits) override;
    void SetDtr(bool asserted) override;
    bool HasDtr() const override;
    bool SendBreak(int ms) override;
    void WriteText(const std::string& text) override;
    void WriteChar(char c) override;
    std::string ReadText() override;

    // Opens this device instead of the port list's entry for the number (a device given by path
    // on the command line).
    void UseDevice(std::string device) { device_ = std::move(device); }

    // How network ports' host names are looked up (the system's resolver unless told).
    void UseResolver(Resolver resolver) { resolver_ = std::move(resolver); }

    // Waits (without events) while what is queued leaves, at most `ms`, and no longer than
    // WriteStallMs while nothing leaves (a peer or board that stopped reading); false when not
    // all of it left.
    bool WaitWritten(int ms);
    static constexpr int WriteStallMs = 500;

    static constexpr qint64 QueueSize = static_cast<qint64>(SerialQueueBytes);

private:
    void OnError(QSerialPort::SerialPortError error);
    void ApplyLineSettings();
    std::string DeviceToOpen(std::string& name);
    // The open of a device found by DeviceToOpen (named `name` to the user): a local one at once,
    // a network one a step at a time.
    void OpenLocal(const std::string& name, const std::string& device);
    Opening StepNetwork(const std::string& name, const std::string& device, bool giveUp);
    std::unique_ptr<QtNetworkPort> MakeNetworkPort(const PortUrl& url, const std::string& device);
    void Adopt(std::unique_ptr<QtNetworkPort> net, const std::string& device);
    std::string OpenPortName() const;
    void StopConnecting();
    void Lost(const std::string& error);
    void Shut(bool drained);
    void LetGoUnlessUsed();                             // the claim goes once no connection is made or open
    std::size_t WriteStraight(const std::string& text); // the bytes the device took at once

    Clock& clock_;
    PortList ports_;
    QSerialPort port_;
    std::unique_ptr<QtNetworkPort> net_; // set while the open port is a network one
    std::unique_ptr<PortClaim> claim_;   // while a network port is being opened or is open
    std::set<std::string> told_;         // notices given about toldFor_, said once however often it opens
    std::string toldFor_;
    Resolver resolver_;
    std::unique_ptr<QtNetworkPort> connecting_; // a network port's connection still being made
    std::string connectingDevice_;
    int number_ = 0;
    std::string device_;
    std::string openDevice_; // what the open port is
    int baud_ = 300;
    int dataBits_ = 8;
    StopBits stopBits_ = StopBits::Two;
    bool lost_ = false;
    bool leaveClaimed_ = false;
    bool dtrWorks_ = true;
};
