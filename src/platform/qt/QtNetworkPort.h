#pragma once
#include "platform/PortUrl.h"
#include "platform/Rfc2217Client.h"
#include "platform/qt/HostLookup.h"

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
    explicit QtNetworkPort(PortUrl url, Resolver resolver = {});
    ~QtNetworkPort() override;

    // Connecting does not wait: the connection is made while the events run, and `progress`
    // tells when it got further.
    enum class Connecting { Underway, Connected, Failed };
    void StartConnecting();
    Connecting Progress() const;
    std::string Error() const; // once Failed
    // Waits (without events) for the name lookup and the connection, at most `ms` for both; a
    // command-line tool's way.
    void WaitConnected(int ms);
    // The caller waits no longer: a connection still underway fails as one that timed out.
    void GiveUp();
    // Nothing more is told of this connection; it is closed.
    void Abandon();
    void Connected(); // once Progress says so: the port is open from here on
    // What the network takes now still goes, the rest is dropped. With peerEndMs, once all of it
    // went, the connection is ended from our side and what the peer still sends is read away
    // until it ends its side too, at most peerEndMs: a socket closed while data still comes in
    // is reset, and a reset may cost the peer the last bytes it had not passed on yet. Without,
    // or for a peer that stopped reading, nothing is waited for.
    void Close(int peerEndMs = 0);
    bool IsOpen() const { return open_; }

    // Line settings go to an RFC 2217 server; a raw socket has none.
    bool CarriesLineSettings() const { return url_.kind == PortUrl::Kind::Rfc2217; }
    void SetLine(int baud, int dataBits, int stopBits);
    void SetDtr(bool asserted);
    bool SetBreak(bool on); // false where there is no way to say it (a raw port)
    bool HasDtr() const { return open_ && telnet_ != nullptr; } // an RFC 2217 server drives it

    void Write(const std::string& data);
    std::string ReadAll();
    qint64 BytesToWrite() const { return socket_.bytesToWrite(); }
    // Waits (without events) while what is queued goes to the network: at most `ms` in all, and
    // no more than `stallMs` once the network takes nothing (a peer that stopped reading, or is
    // gone). Whether all of it went.
    bool WaitWritten(int ms, int stallMs);

    std::function<void()> received;
    std::function<void()> written; // everything queued has been handed to the network
    std::function<void(const std::string& error)> lost;
    std::function<void(const std::string& text)> notice;
    std::function<void()> progress; // a connection underway was made or failed

private:
    void Looked(bool tell); // the lookup is done: its first address is tried
    void ConnectNext();
    void DropLookup();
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
    Resolver resolver_;
    std::shared_ptr<HostLookup> lookup_; // while the host's name is looked up
    std::string notFound_;               // why the lookup found no address
    std::vector<QHostAddress> addresses_;
    std::size_t nextAddress_ = 0;
    QTimer nextTimer_; // the next address, tried outside the failed connection's own signal
    bool open_ = false;
};
