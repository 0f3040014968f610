#include "platform/qt/QtNetworkPort.h"

QtNetworkPort::QtNetworkPort(PortUrl url) : url_(std::move(url)) {
    since_.start();
    confirmTimer_.setSingleShot(true);
    connect(&confirmTimer_, &QTimer::timeout, this, [this] { TellNotices(); });
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    connect(&socket_, &QTcpSocket::bytesWritten, this, [this](qint64) {
        if (socket_.bytesToWrite() == 0 && written) written();
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { OnGone(); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { OnGone(); });
    // Told outside the socket's own signals, so that whoever hears it may drop this connection.
    auto tell = [this] {
        if (!open_ && progress) progress();
    };
    connect(&socket_, &QTcpSocket::connected, this, tell, Qt::QueuedConnection);
    connect(&socket_, &QTcpSocket::errorOccurred, this, tell, Qt::QueuedConnection);
}

QtNetworkPort::~QtNetworkPort() {
    open_ = false;
    socket_.abort();
}

void QtNetworkPort::StartConnecting() {
    received_.clear();
    gaveUp_.clear();
    socket_.connectToHost(QString::fromStdString(url_.host), url_.port);
}

void QtNetworkPort::WaitConnected(int ms) {
    if (Progress() == Connecting::Underway) socket_.waitForConnected(ms);
}

void QtNetworkPort::GiveUp() {
    if (Progress() != Connecting::Underway) return;
    gaveUp_ = "Socket operation timed out"; // what Qt's own wait says when it ends so
    socket_.abort();
}

void QtNetworkPort::Abandon() {
    progress = nullptr;
    received = nullptr;
    written = nullptr;
    lost = nullptr;
    notice = nullptr;
    open_ = false;
    confirmTimer_.stop();
    socket_.abort();
}

std::string QtNetworkPort::Error() const {
    return gaveUp_.empty() ? socket_.errorString().toStdString() : gaveUp_;
}

QtNetworkPort::Connecting QtNetworkPort::Progress() const {
    if (!gaveUp_.empty()) return Connecting::Failed;
    switch (socket_.state()) {
    case QAbstractSocket::ConnectedState:
        return Connecting::Connected;
    case QAbstractSocket::HostLookupState:
    case QAbstractSocket::ConnectingState:
        return Connecting::Underway;
    default:
        return Connecting::Failed;
    }
}

void QtNetworkPort::Connected() {
    progress = nullptr; // what happens from here on is the open port's: received, lost
    // Every line waits for the board's answer: Nagle's delay would come on top of each one.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    open_ = true;
    if (url_.kind == PortUrl::Kind::Rfc2217) {
        telnet_ = std::make_unique<Rfc2217Client>();
        telnet_->Start();
        telnet_->SetParity(Rfc2217Client::Parity::None, Now());
        telnet_->SetNoFlowControlRtsOff();
        SendOutput();
    }
    // What came while the connection was made without us (a reconnect's) is read now.
    if (open_ && socket_.bytesAvailable() > 0) QTimer::singleShot(0, this, [this] { OnReadyRead(); });
}

void QtNetworkPort::Close() {
    if (!open_) return;
    open_ = false;
    confirmTimer_.stop();
    socket_.disconnectFromHost();
    if (socket_.state() != QAbstractSocket::UnconnectedState) socket_.waitForDisconnected(1000);
    socket_.abort();
    telnet_.reset();
}

void QtNetworkPort::SetLine(int baud, int dataBits, int stopBits) {
    if (!open_ || !telnet_) return;
    const std::int64_t now = Now();
    telnet_->SetBaudRate(static_cast<std::uint32_t>(baud), now);
    telnet_->SetDataBits(dataBits, now);
    telnet_->SetStopBits(stopBits, now);
    SendOutput();
}

void QtNetworkPort::SetDtr(bool asserted) {
    if (!open_ || !telnet_) return;
    telnet_->SetDtr(asserted, Now());
    SendOutput();
}

void QtNetworkPort::Write(const std::string& data) {
    if (!open_) return;
    if (telnet_) {
        telnet_->Write(data);
        SendOutput();
    } else {
        socket_.write(data.data(), static_cast<qint64>(data.size()));
        socket_.flush();
    }
}

std::string QtNetworkPort::ReadAll() {
    std::string out;
    out.swap(received_);
    return out;
}

bool QtNetworkPort::WaitWritten(int ms) {
    QElapsedTimer t;
    t.start();
    while (open_ && socket_.bytesToWrite() > 0) {
        const qint64 left = ms - t.elapsed();
        if (left <= 0 || !socket_.waitForBytesWritten(static_cast<int>(left))) return false;
    }
    return true;
}

void QtNetworkPort::SendOutput() {
    const std::string out = telnet_->TakeOutput();
    if (!out.empty()) {
        socket_.write(out.data(), static_cast<qint64>(out.size()));
        socket_.flush();
        if (!telnet_) return; // the write found the connection gone
    }
    if (std::optional<std::int64_t> next = telnet_->NextDeadline())
        confirmTimer_.start(static_cast<int>(std::max<std::int64_t>(0, *next - Now())));
    else
        confirmTimer_.stop();
}

void QtNetworkPort::TellNotices() {
    if (!open_ || !telnet_) return;
    for (const std::string& text : telnet_->TakeNotices(Now()))
        if (notice) notice(text);
    if (open_ && telnet_) SendOutput();
}

void QtNetworkPort::OnReadyRead() {
    if (!open_) return;
    const QByteArray bytes = socket_.readAll();
    if (telnet_) {
        received_ += telnet_->Receive({bytes.constData(), static_cast<std::size_t>(bytes.size())}, Now());
        if (!telnet_->ProtocolError().empty()) {
            const std::string error = telnet_->ProtocolError();
            Close();
            if (lost) lost(error);
            return;
        }
        // Negotiation answers, and answers to settings whose news is due now.
        SendOutput();
        TellNotices();
        if (!open_) return;
    } else {
        received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (!received_.empty() && received) received();
}

void QtNetworkPort::OnGone() {
    if (!open_) return;
    const std::string error = socket_.errorString().toStdString();
    open_ = false;
    confirmTimer_.stop();
    socket_.abort();
    telnet_.reset();
    if (lost) lost(error);
}
