#include "platform/qt/QtSerialLink.h"

#ifndef _WIN32
#include <sys/stat.h>
#include <sys/sysmacros.h>
#endif

QtSerialLink::QtSerialLink(Clock& clock, PortList ports) : clock_(clock), ports_(std::move(ports)) {
    connect(&port_, &QSerialPort::readyRead, this, [this] { RaiseRxChar(); });
    connect(&port_, &QSerialPort::bytesWritten, this, [this](qint64) {
        if (port_.bytesToWrite() == 0) RaiseTxEmpty();
    });
    connect(&port_, &QSerialPort::errorOccurred, this,
            [this](QSerialPort::SerialPortError e) { OnError(e); });
}

QtSerialLink::~QtSerialLink() {
    if (port_.isOpen()) port_.close();
}

std::vector<PortEntry> QtSerialLink::ListPorts() {
    return ports_ ? ports_() : std::vector<PortEntry>{};
}

bool QtSerialLink::IsOpen() const {
    return port_.isOpen();
}

void QtSerialLink::SetPortNumber(int number) {
    if (port_.isOpen()) throw SerialError("Cannot change the port while it is open");
    number_ = number;
}

void QtSerialLink::ApplyLineSettings() {
    if (baud_ <= 0 || !port_.setBaudRate(baud_))
        throw SerialError("Invalid baud rate " + std::to_string(baud_));
    if (!port_.setDataBits(static_cast<QSerialPort::DataBits>(dataBits_)))
        throw SerialError("Invalid data bits " + std::to_string(dataBits_));
    if (!port_.setStopBits(stopBits_ == StopBits::One ? QSerialPort::OneStop : QSerialPort::TwoStop))
        throw SerialError("Invalid stop bits");
}

void QtSerialLink::Open() {
    if (port_.isOpen()) return;
    std::string name = device_.empty() ? "COM" + std::to_string(number_) : device_;
    std::string device = device_;
    if (device.empty())
        for (const PortEntry& p : ListPorts())
            if (p.number == number_) device = p.device;
    if (device.empty()) throw SerialError(name + " does not exist");

    port_.setPortName(QString::fromStdString(device));
    openDevice_ = device;
    port_.setParity(QSerialPort::NoParity);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    port_.setReadBufferSize(0);
    if (!port_.open(QIODevice::ReadWrite))
        throw SerialError("Cannot open " + name + " (" + device + "): " + port_.errorString().toStdString());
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

// No pause after closing: on Linux close() itself waits for the output to drain and a reopen
// at once works, for a pty as for USB and on-board UARTs.
void QtSerialLink::Close() {
    if (!port_.isOpen()) return;
    port_.close();
}

void QtSerialLink::SetBaudRate(int rate) {
    bool changed = rate != baud_;
    baud_ = rate;
    if (changed && port_.isOpen()) ApplyLineSettings();
}

void QtSerialLink::SetDataBits(int bits) {
    bool changed = bits != dataBits_;
    dataBits_ = bits;
    if (changed && port_.isOpen()) ApplyLineSettings();
}

void QtSerialLink::SetStopBits(StopBits bits) {
    bool changed = bits != stopBits_;
    stopBits_ = bits;
    if (changed && port_.isOpen()) ApplyLineSettings();
}

void QtSerialLink::SetDtr(bool asserted) {
    if (!port_.isOpen()) return;
    dtrWorks_ = port_.setDataTerminalReady(asserted);
    port_.clearError();
}

bool QtSerialLink::SendBreak(int ms) {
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
    if (!port_.isOpen()) throw SerialError("Port is not open");
    if (port_.bytesToWrite() + static_cast<qint64>(text.size()) > QueueSize)
        throw SerialError("Output queue full");
    port_.write(text.data(), static_cast<qint64>(text.size()));
    // Out now rather than at the next pass of the event loop: a reply cannot come before the
    // line has left, and the transmitter-empty event is not left behind a fast reply.
    port_.flush();
}

void QtSerialLink::WriteChar(char c) {
    WriteText(std::string(1, c));
}

std::string QtSerialLink::ReadText() {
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
    std::string port =
        number_ != 0 ? "COM" + std::to_string(number_) + " (" + openDevice_ + ")" : openDevice_;
    std::string reason = port_.errorString().toStdString();
    port_.close();
    RaiseDeviceLost(port, reason);
}
