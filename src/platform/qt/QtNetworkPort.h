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

    // Connecting does not wait: the connection is made while the events run, and `progress`
    // tells when it got further.
    enum class Connecting { Underway, Connected, Failed };
    void StartConnecting();
    Connecting Progress() const;
    std::string Error() const; // once Failed
    // Waits (without events) for the connection, at most `ms`; a command-line tool's way.
    void WaitConnected(int ms);
    // The caller waits no longer: a connection still underway fails as one that timed out.
    void GiveUp();
    // Nothing more is told of this connection; it is closed.
    void Abandon();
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
    std::function<void()> progress; // a connection underway was made or failed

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
    std::string gaveUp_; // why the caller gave up, in place of the socket's own text
    bool open_ = false;
};
