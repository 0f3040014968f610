#include "platform/qt/QtSerialLink.h"

#include "platform/PortUrl.h"

#include <QElapsedTimer>
#include <algorithm>
#ifndef _WIN32
#include <cerrno>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// "COM3 (/dev/ttyUSB0)", or the device alone when it was given by its path.
std::string PortLabel(const std::string& name, const std::string& device) {
    return name == device ? device : name + " (" + device + ")";
}

// Qt says "permission error" both for a device the user may not open and for one whose lock
// another program holds; only the first is a matter of rights.
bool HeldByAnotherProgram(QSerialPort::SerialPortError error, const std::string& device) {
    if (error != QSerialPort::PermissionError) return false;
#ifdef _WIN32
    (void)device;
    return true;
#else
    return access(device.c_str(), R_OK | W_OK) == 0;
#endif
}

} // namespace

QtSerialLink::QtSerialLink(Clock& clock, PortList ports) : clock_(clock), ports_(std::move(ports)) {
    connect(&port_, &QSerialPort::readyRead, this, [this] { RaiseRxChar(); });
    connect(&port_, &QSerialPort::bytesWritten, this, [this](qint64) {
        if (port_.bytesToWrite() == 0) RaiseTxEmpty();
    });
    connect(&port_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { OnError(e); });
}

QtSerialLink::~QtSerialLink() {
    if (connecting_) connecting_->Abandon();
    if (port_.isOpen()) port_.close();
}

std::vector<PortEntry> QtSerialLink::ListPorts() {
    return ports_ ? ports_() : std::vector<PortEntry>{};
}

bool QtSerialLink::IsOpen() const {
    return net_ ? net_->IsOpen() : port_.isOpen();
}

void QtSerialLink::SetPortNumber(int number) {
    if (IsOpen()) throw SerialError("Cannot change the port while it is open");
    number_ = number;
}

void QtSerialLink::ApplyLineSettings() {
    if (net_) {
        if (baud_ <= 0) throw SerialError("Invalid baud rate " + std::to_string(baud_));
        net_->SetLine(baud_, dataBits_, stopBits_ == StopBits::One ? 1 : 2);
        return;
    }
    if (baud_ <= 0 || !port_.setBaudRate(baud_))
        throw SerialError("Invalid baud rate " + std::to_string(baud_));
    if (!port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits_)))
        throw SerialError("Invalid data bits " + std::to_string(dataBits_));
    if (!port_.setStopBits(stopBits_ == StopBits::One ? QSerialPort::OneStop : QSerialPort::TwoStop))
        throw SerialError("Invalid stop bits");
}

std::string QtSerialLink::DeviceToOpen(std::string& name) {
    name = device_.empty() ? "COM" + std::to_string(number_) : device_;
    std::string device = device_;
    if (device.empty())
        for (const PortEntry& p : ListPorts())
            if (p.number == number_) device = p.device;
    return device;
}

SerialLink::Opening QtSerialLink::OpenStep(bool giveUp) {
    if (IsOpen()) return Opening::Open;
    std::string name;
    const std::string device = DeviceToOpen(name);
    if (!IsPortUrl(device)) {
        StopConnecting();
        OpenLocal(name, device);
        return Opening::Open;
    }
    return StepNetwork(name, device, giveUp);
}

namespace {
std::string HostAndPort(const PortUrl& url) {
    return url.host + ":" + std::to_string(url.port);
}
} // namespace

SerialLink::Opening QtSerialLink::StepNetwork(const std::string& name, const std::string& device,
                                              bool giveUp) {
    // A host that is down takes seconds to say so: the connection is made between the steps,
    // and the window goes on meanwhile.
    if (connecting_ && connectingDevice_ != device) StopConnecting();
    if (!connecting_) {
        std::optional<PortUrl> url = ParsePortUrl(device);
        if (!url) throw SerialError("Cannot open " + PortLabel(name, device) + ": not a HOST:PORT address");
        claim_.reset(); // a claim of our own would count as another's
        if (leaveClaimed_ && PortClaim::Held(HostAndPort(*url)))
            throw SerialError(PortLabel(name, device) + " is in use by another program");
        // Taken before the connection is made: the server drops the one it had as it takes
        // ours, and whoever it dropped looks right then.
        claim_ = std::make_unique<PortClaim>(HostAndPort(*url));
        connecting_ = MakeNetworkPort(*url, device);
        connectingDevice_ = device;
        connecting_->StartConnecting();
    }
    if (giveUp) connecting_->GiveUp();
    switch (connecting_->Progress()) {
    case QtNetworkPort::Connecting::Underway:
        return Opening::Underway;
    case QtNetworkPort::Connecting::Failed: {
        const std::string error = connecting_->Error();
        StopConnecting();
        throw SerialError("Cannot open " + PortLabel(name, device) + ": " + error);
    }
    case QtNetworkPort::Connecting::Connected:
        break;
    }
    std::unique_ptr<QtNetworkPort> net = std::move(connecting_);
    net->Connected();
    Adopt(std::move(net), device);
    return Opening::Open;
}

// Gone when the events next run: this may be heard from inside the connection's own signal.
void QtSerialLink::StopConnecting() {
    if (connecting_) {
        connecting_->Abandon();
        connecting_.release()->deleteLater();
    }
    LetGoUnlessUsed();
}

void QtSerialLink::LetGoUnlessUsed() {
    if (!connecting_ && !(net_ && net_->IsOpen())) claim_.reset();
}

bool QtSerialLink::HeldElsewhere() {
    if (claim_) return false; // ours, for the connection being made or open
    const std::optional<PortUrl> url = ParsePortUrl(openDevice_);
    return url && PortClaim::Held(HostAndPort(*url));
}

void QtSerialLink::Open() {
    if (IsOpen()) return;
    StopConnecting(); // an open starts afresh
    std::string name;
    const std::string device = DeviceToOpen(name);
    if (!IsPortUrl(device)) {
        OpenLocal(name, device);
        return;
    }
    if (StepNetwork(name, device, false) == Opening::Underway) {
        connecting_->WaitConnected(NetworkConnectTimeoutMs);
        StepNetwork(name, device, true);
    }
}

void QtSerialLink::OpenLocal(const std::string& name, const std::string& device) {
    if (device.empty()) throw SerialError(name + " does not exist");
    if (net_) net_.release()->deleteLater();
    LetGoUnlessUsed();

    port_.setPortName(QString::fromStdString(device));
    openDevice_ = device;
    port_.setParity(QSerialPort::NoParity);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(0);
    if (!port_.open(QIODevice::ReadWrite)) {
        if (HeldByAnotherProgram(port_.error(), device))
            throw SerialError(PortLabel(name, device) + " is in use by another program");
        throw SerialError("Cannot open " + PortLabel(name, device) + ": " +
                          port_.errorString().toStdString());
    }
    lost_ = false;
    try {
        ApplyLineSettings();
    } catch (...) {
        port_.close();
        throw;
    }
    // A pseudo-terminal has no modem lines; that is no failure of the open.
    port_.setDataTerminalReady(false);
    port_.setRequestToSend(false);
    port_.clearError();
    port_.clear(QSerialPort::Input);
}

std::string QtSerialLink::OpenPortName() const {
    return number_ != 0 && device_.empty() ? PortLabel("COM" + std::to_string(number_), openDevice_)
                                           : openDevice_;
}

std::unique_ptr<QtNetworkPort> QtSerialLink::MakeNetworkPort(const PortUrl& url, const std::string& device) {
    auto net = std::make_unique<QtNetworkPort>(url, resolver_);
    net->received = [this] { RaiseRxChar(); };
    net->written = [this] { RaiseTxEmpty(); };
    if (device != toldFor_) told_.clear();
    toldFor_ = device;
    net->notice = [this](const std::string& text) {
        if (told_.insert(text).second) RaiseNotice(OpenPortName() + ": " + text);
    };
    net->lost = [this](const std::string& error) { Lost(error); };
    net->progress = [this] { RaiseOpenProgress(); };
    return net;
}

// An open network connection becomes the port, with the line settings and DTR cleared.
void QtSerialLink::Adopt(std::unique_ptr<QtNetworkPort> net, const std::string& device) {
    // The previous connection may still be telling its end; it goes when the events next run.
    if (net_) net_.release()->deleteLater();
    openDevice_ = device;
    lost_ = false;
    net_ = std::move(net);
    try {
        ApplyLineSettings();
    } catch (...) {
        net_->Close();
        LetGoUnlessUsed();
        throw;
    }
    net_->SetDtr(false);
}

bool QtSerialLink::WaitWritten(int ms) {
    if (net_) return net_->WaitWritten(ms, WriteStallMs);
    QElapsedTimer t;
    t.start();
    while (port_.isOpen() && port_.bytesToWrite() > 0) {
        const qint64 left = std::min<qint64>(ms - t.elapsed(), WriteStallMs);
        if (left <= 0 || !port_.waitForBytesWritten(static_cast<int>(left))) return false;
    }
    return true;
}

// No pause after closing: on Linux close() itself waits for the output to drain and a reopen
// at once works, for a pty as for USB and on-board UARTs. What it drains is the system's
// buffer only; the port's own goes with it, so that is pushed out first.
void QtSerialLink::Close() {
    StopConnecting();
    if (!IsOpen()) return;
    const bool drained = WaitWritten(CloseDrainMs);
    if (!IsOpen()) return; // lost meanwhile, and told so
    const qint64 left = net_ ? net_->BytesToWrite() : port_.bytesToWrite();
    const std::string name = OpenPortName();
    Shut(drained);
    if (!drained && left > 0)
        RaiseNotice(name + ": " + std::to_string(left) +
                    " bytes not sent yet were dropped at the close: the board stopped taking them");
}

void QtSerialLink::CloseWithoutWaiting() {
    StopConnecting();
    if (IsOpen()) Shut(false);
}

void QtSerialLink::Shut(bool drained) {
    if (net_) {
        net_->Close(drained ? WriteStallMs : 0);
        LetGoUnlessUsed();
        return;
    }
    // The system's buffer is given up too: its close would wait for a device that takes
    // nothing (a USB board that hangs) for half a minute.
    if (!drained) port_.clear(QSerialPort::Output);
    port_.close();
}

SerialLink::LineChange QtSerialLink::LineChangeNeeds() const {
    if (!net_) return LineChange::Reopen;
    return net_->CarriesLineSettings() ? LineChange::Applied : LineChange::Meaningless;
}

void QtSerialLink::SetBaudRate(int rate) {
    bool changed = rate != baud_;
    baud_ = rate;
    if (changed && IsOpen()) ApplyLineSettings();
}

void QtSerialLink::SetDataBits(int bits) {
    bool changed = bits != dataBits_;
    dataBits_ = bits;
    if (changed && IsOpen()) ApplyLineSettings();
}

void QtSerialLink::SetStopBits(StopBits bits) {
    bool changed = bits != stopBits_;
    stopBits_ = bits;
    if (changed && IsOpen()) ApplyLineSettings();
}

void QtSerialLink::SetDtr(bool asserted) {
    if (net_) {
        net_->SetDtr(asserted);
        return;
    }
    if (!port_.isOpen()) return;
    dtrWorks_ = port_.setDataTerminalReady(asserted);
    port_.clearError();
}

bool QtSerialLink::HasDtr() const {
    return net_ ? net_->HasDtr() : port_.isOpen() && dtrWorks_;
}

bool QtSerialLink::SendBreak(int ms) {
    if (net_) {
        if (!net_->SetBreak(true)) return false;
        clock_.SleepMs(ms);
        net_->SetBreak(false);
        return true;
    }
    if (!port_.isOpen()) return false;
#ifndef _WIN32
    // A pseudo-terminal takes the break request and does nothing: the other side never sees it.
    struct stat st {};
    if (::stat(openDevice_.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= 136 &&
        major(st.st_rdev) <= 143)
        return false;
#endif
    bool on = port_.setBreakEnabled(true);
    port_.clearError();
    if (!on) return false;
    clock_.SleepMs(ms);
    port_.setBreakEnabled(false);
    port_.clearError();
    return true;
}

void QtSerialLink::WriteText(const std::string& text) {
    if (net_) {
        if (!net_->IsOpen()) throw SerialError("Port is not open");
        if (net_->BytesToWrite() + static_cast<qint64>(text.size()) > QueueSize)
            throw SerialError("Output queue full");
        net_->Write(text);
        return;
    }
    if (!port_.isOpen()) throw SerialError("Port is not open");
    if (port_.bytesToWrite() + static_cast<qint64>(text.size()) > QueueSize)
        throw SerialError("Output queue full");
    const std::size_t taken = WriteStraight(text);
    if (taken == text.size()) {
        RaiseTxEmpty(); // what the port's bytesWritten would say a pass of the event loop later
        return;
    }
    port_.write(text.data() + taken, static_cast<qint64>(text.size() - taken));
#ifdef _WIN32
    // Out now rather than at the next pass of the event loop: a reply cannot come before the
    // line has left, and the transmitter-empty event is not left behind a fast reply.
    port_.flush();
#endif
    // Elsewhere the device has taken all it can, or bytes queued before these are still going
    // out: the port sends the rest as the device takes it. A flush now would write to a full
    // device, which the port takes for a failed write and the link for a lost device.
}

// Through the port's own buffer each line would switch its write notifier on and off again:
// two more passes of the event loop a line, each with its system calls, a good share of what a
// line costs while a slow board answers. So what the device takes at once goes to it directly
// when nothing waits before it; the rest, and any failure, take the port's way.
std::size_t QtSerialLink::WriteStraight(const std::string& text) {
    std::size_t done = 0;
#ifndef _WIN32
    if (port_.bytesToWrite() != 0) return 0;
    while (done < text.size()) {
        const ssize_t n = ::write(port_.handle(), text.data() + done, text.size() - done);
        if (n > 0)
            done += static_cast<std::size_t>(n);
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
#else
    (void)text;
#endif
    return done;
}

void QtSerialLink::WriteChar(char c) {
    WriteText(std::string(1, c));
}

std::string QtSerialLink::ReadText() {
    if (net_) return net_->ReadAll();
    QByteArray b = port_.readAll();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

void QtSerialLink::OnError(QSerialPort::SerialPortError error) {
    switch (error) {
    case QSerialPort::NoError:
    case QSerialPort::UnsupportedOperationError: // no DTR/RTS on this device
    case QSerialPort::TimeoutError:
        return;
    default:
        break;
    }
    if (!port_.isOpen() || lost_) return;
    // Qt repeats the error at full speed on a vanished device; close on the first one.
    lost_ = true;
    const std::string text = port_.errorString().toStdString();
    port_.close();
    Lost(text);
}

void QtSerialLink::Lost(const std::string& error) {
    lost_ = true;
    LetGoUnlessUsed();
    RaiseDeviceLost(OpenPortName(), error);
}
