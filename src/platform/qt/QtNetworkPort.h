#pragma once
#include "platform/PortUrl.h"
#include "platform/Rfc2217Client.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

// A serial port on another machine, over TCP: raw bytes (socket://) or telnet with the line
// settings carried along (rfc2217://). The serial link drives it as it drives a local device.
class QtNetworkPort : public QObject {
    Q_OBJECT
public:
    explicit QtNetworkPort(PortUrl url);
    ~QtNetworkPort() override;

    // How long an open waits for the connection (an unknown host or a refusal end it sooner).
    static constexpr int ConnectTimeoutMs = 3000;

    // Connects; false with the reason in `error` when no connection came about.
    bool Open(std::string& error);
    // The same in two steps that do not wait: the connection is made while the events run.
    enum class Connecting { Underway, Connected, Failed };
    void StartConnecting();
    Connecting Progress() const;
    void Connected(); // once Progress says so: the port is open from here on
    void Close();
    bool IsOpen() const { return open_; }

    // Line settings go to an RFC 2217 server; a raw socket has none.
    void SetLine(int baud, int dataBits, int stopBits);
    void SetDtr(bool asserted);
    bool HasDtr() const { return open_ && telnet_ != nullptr; } // an RFC 2217 server drives it

    void Write(const std::string& data);
    std::string ReadAll();
    qint64 BytesToWrite() const { return socket_.bytesToWrite(); }
    // Waits (without events) until what is queued has gone to the network, at most `ms`.
    bool WaitWritten(int ms);

    std::function<void()> received;
    std::function<void()> written; // everything queued has been handed to the network
    std::function<void(const std::string& error)> lost;
    std::function<void(const std::string& text)> notice;

private:
    void OnReadyRead();
    void OnGone();
    void SendOutput();
    void TellNotices();
    std::int64_t Now() const { return since_.elapsed(); }

    PortUrl url_;
    QTcpSocket socket_;
    std::unique_ptr<Rfc2217Client> telnet_;
    QTimer confirmTimer_;
    QElapsedTimer since_;
    std::string received_;
    bool open_ = false;
};
