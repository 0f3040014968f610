/*
 * Connects to a host over TCP and carries a port's bytes, raw or through a telnet client.
 * StartConnecting looks the name up unless it is already an address, then the addresses are tried
 * in turn; the caller follows Progress and calls Connected, and only from then on are data and
 * loss reported. Incoming bytes gather in received_ until ReadAll takes them. Telnet output leaves
 * through SendOutput, which also arms the timer for notices. Socket calls and callbacks may close
 * the port midway, so open_ and telnet_ are tested again after them.
 */
#include "platform/qt/QtNetworkPort.h"

#include <algorithm>
#ifndef _WIN32
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#endif

QtNetworkPort::QtNetworkPort(PortUrl url, Resolver resolver)
    : url_(std::move(url)), resolver_(std::move(resolver)) {
    // Now() counts from here: one clock for the telnet deadlines and for confirmTimer_.
    since_.start();
    confirmTimer_.setSingleShot(true);
    nextTimer_.setSingleShot(true);
    connect(&nextTimer_, &QTimer::timeout, this, [this] { ConnectNext(); });
    connect(&confirmTimer_, &QTimer::timeout, this, [this] { TellNotices(); });
    connect(&socket_, &QTcpSocket::readyRead, this, [this] { OnReadyRead(); });
    connect(&socket_, &QTcpSocket::bytesWritten, this, [this](qint64) {
        if (socket_.bytesToWrite() == 0 && written) written();
    });
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { OnGone(); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
        // A wait of ours that ran out (for the connection, for what is queued) says so as an
        // error; the connection is as good as it was.
        if (error == QAbstractSocket::SocketTimeoutError) return;
        // A name may stand for several addresses (::1 and 127.0.0.1 for localhost); the next is
        // tried when one fails.
        if (!open_ && gaveUp_.empty() && nextAddress_ < addresses_.size()) nextTimer_.start(0);
        OnGone();
    });
    // Told outside the socket's own signals, so that whoever hears it may drop this connection.
    auto tell = [this] {
        // While nextTimer_ runs another address is still to be tried, so this failure is not yet
        // the outcome.
        if (!open_ && progress && !nextTimer_.isActive()) progress();
    };
    connect(&socket_, &QTcpSocket::connected, this, tell, Qt::QueuedConnection);
    connect(&socket_, &QTcpSocket::errorOccurred, this, tell, Qt::QueuedConnection);
}

QtNetworkPort::~QtNetworkPort() {
    // Cleared first, so that a disconnect signalled by the abort is not told as a loss.
    open_ = false;
    DropLookup();
    socket_.abort();
}

void QtNetworkPort::StartConnecting() {
    received_.clear();
    gaveUp_.clear();
    notFound_.clear();
    DropLookup();
    addresses_.clear();
    nextAddress_ = 0;
    QHostAddress address;
    if (address.setAddress(QString::fromStdString(url_.host))) {
        addresses_.push_back(address);
        ConnectNext();
        return;
    }
    lookup_ = HostLookup::Start(url_.host, resolver_, this, [this] { Looked(true); });
}

void QtNetworkPort::Looked(bool tell) {
    if (!lookup_ || !lookup_->Done()) return; // a lookup dropped since, or told twice
    HostAddresses found = lookup_->Result();
    lookup_.reset();
    if (found.addresses.empty()) {
        notFound_ = found.error;
        // WaitConnected passes false: its caller asks Progress once the wait returns.
        if (tell && progress) progress();
        return;
    }
    addresses_ = std::move(found.addresses);
    ConnectNext();
}

void QtNetworkPort::ConnectNext() {
    nextTimer_.stop();
    // The index moves on before the attempt, so a failure looks at the following address. With two
    // addresses, the first failure finds 1 < 2 and arms nextTimer_; the second finds 2 < 2 false,
    // and Progress answers Failed.
    if (nextAddress_ < addresses_.size()) socket_.connectToHost(addresses_[nextAddress_++], url_.port);
}

void QtNetworkPort::DropLookup() {
    if (lookup_) lookup_->Drop();
    lookup_.reset();
}

void QtNetworkPort::WaitConnected(int ms) {
    QElapsedTimer t;
    t.start();
    // Each wait gets what remains of ms: of 5000, a lookup that took 2000 leaves 3000 for the
    // connection.
    auto left = [&] { return static_cast<int>(std::max<qint64>(0, ms - t.elapsed())); };
    if (lookup_) {
        if (!lookup_->WaitDone(left())) return;
        Looked(false);
    }
    while (Progress() == Connecting::Underway && left() > 0) {
        // No events run here, so nextTimer_ cannot fire; the next address is started by hand,
        // which also stops the timer.
        if (nextTimer_.isActive()) ConnectNext();
        socket_.waitForConnected(left());
    }
}

void QtNetworkPort::GiveUp() {
    if (Progress() != Connecting::Underway) return;
    // Until StartConnecting clears it, this text makes Progress answer Failed and keeps the error
    // handler from starting another address.
    gaveUp_ = "Socket operation timed out"; // what Qt's own wait says when it ends so
    DropLookup();
    nextTimer_.stop();
    socket_.abort();
}

void QtNetworkPort::Abandon() {
    // The callbacks go before the abort: it may signal at once, and a queued progress call may
    // still arrive; both then find nothing to call.
    progress = nullptr;
    received = nullptr;
    written = nullptr;
    lost = nullptr;
    notice = nullptr;
    open_ = false;
    DropLookup();
    nextTimer_.stop();
    confirmTimer_.stop();
    socket_.abort();
}

std::string QtNetworkPort::Error() const {
    if (!gaveUp_.empty()) return gaveUp_;
    return notFound_.empty() ? socket_.errorString().toStdString() : notFound_;
}

QtNetworkPort::Connecting QtNetworkPort::Progress() const {
    if (!gaveUp_.empty() || !notFound_.empty()) return Connecting::Failed;
    // During both the socket itself may be idle, which the switch below would take for a failure.
    if (lookup_ || nextTimer_.isActive()) return Connecting::Underway;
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
        // The write may find the connection gone and close the port, hence the test of open_
        // below.
        SendOutput();
    }
    // What came while the connection was made without us (a reconnect's) is read now.
    if (open_ && socket_.bytesAvailable() > 0) QTimer::singleShot(0, this, [this] { OnReadyRead(); });
}

void QtNetworkPort::Close(int peerEndMs) {
    if (!open_) return;
    // Cleared before the flush and the abort, so that an end they bring to light does not reach
    // lost.
    open_ = false;
    confirmTimer_.stop();
    socket_.flush();
#ifndef _WIN32
    const int fd = static_cast<int>(socket_.socketDescriptor());
    char scratch[4096];
    // Our side is ended only when Qt's buffer is empty; bytes still queued there could not be sent
    // after it.
    if (peerEndMs > 0 && socket_.bytesToWrite() == 0 && fd >= 0 && ::shutdown(fd, SHUT_WR) == 0) {
        QElapsedTimer t;
        t.start();
        for (qint64 left; (left = peerEndMs - t.elapsed()) > 0;) {
            pollfd p{fd, POLLIN, 0};
            const int n = ::poll(&p, 1, static_cast<int>(left));
            // An interrupted poll is tried again with what remains of peerEndMs, not with the full
            // time.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            const ssize_t got = ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) break; // ended, or reset
        }
    }
    // Without the peer's end: what it said last is read away at least.
    while (fd >= 0 && ::recv(fd, scratch, sizeof scratch, MSG_DONTWAIT) > 0) {
    }
#else
    (void)peerEndMs;
#endif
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

bool QtNetworkPort::SetBreak(bool on) {
    if (!open_ || !telnet_ || !telnet_->SetBreak(on)) return false;
    SendOutput();
    return true;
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
    // The swap leaves received_ empty, so each byte is handed out once.
    out.swap(received_);
    return out;
}

bool QtNetworkPort::WaitWritten(int ms, int stallMs) {
    QElapsedTimer t;
    t.start();
    while (open_ && socket_.bytesToWrite() > 0) {
        // A pass waits at most stallMs and not beyond ms in all: with ms 2000, stallMs 500 and
        // 1800 gone, it waits 200.
        const qint64 left = std::min<qint64>(ms - t.elapsed(), stallMs);
        if (left <= 0 || !socket_.waitForBytesWritten(static_cast<int>(left))) return false;
    }
    return true;
}

void QtNetworkPort::SendOutput() {
    // Needs telnet_, which the callers make sure of.
    const std::string out = telnet_->TakeOutput();
    if (!out.empty()) {
        socket_.write(out.data(), static_cast<qint64>(out.size()));
        socket_.flush();
        if (!telnet_) return; // the write found the connection gone
    }
    // A deadline already past gives a wait of 0, not a negative one: due at 900 with Now() at 950,
    // the timer fires at the next pass of the events.
    if (std::optional<std::int64_t> next = telnet_->NextDeadline())
        confirmTimer_.start(static_cast<int>(std::max<std::int64_t>(0, *next - Now())));
    else
        confirmTimer_.stop();
}

void QtNetworkPort::TellNotices() {
    if (!open_ || !telnet_) return;
    for (const std::string& text : telnet_->TakeNotices(Now()))
        if (notice) notice(text);
    // A notice callback may have closed the port. Otherwise this arms the timer for the deadline
    // that comes next.
    if (open_ && telnet_) SendOutput();
}

void QtNetworkPort::OnReadyRead() {
    if (!open_) return;
    const QByteArray bytes = socket_.readAll();
    if (telnet_) {
        received_ += telnet_->Receive({bytes.constData(), static_cast<std::size_t>(bytes.size())}, Now());
        if (!telnet_->ProtocolError().empty()) {
            // Copied before Close, which destroys telnet_. Close also clears open_, so the loss is
            // told once, with the protocol's error.
            const std::string error = telnet_->ProtocolError();
            Close();
            if (lost) lost(error);
            return;
        }
        // Negotiation answers, and answers to settings whose news is due now.
        SendOutput();
        TellNotices();
        // Sending or a notice callback may have closed the port; received is then not called.
        if (!open_) return;
    } else {
        received_.append(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    if (!received_.empty() && received) received();
}

void QtNetworkPort::OnGone() {
    // One loss can raise both an error and a disconnect; the first clears open_ and the second
    // stops here.
    if (!open_) return;
    // Taken before the abort, since closing a socket resets its error text.
    const std::string error = socket_.errorString().toStdString();
    open_ = false;
    confirmTimer_.stop();
    socket_.abort();
    telnet_.reset();
    // Told last, so that the callback finds the port already closed.
    if (lost) lost(error);
}
