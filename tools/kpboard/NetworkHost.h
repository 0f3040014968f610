#pragma once
#include <cstdint>
#include <string>
#include <thread>

// The board as a port on the network as well: an RFC 2217 (telnet) server on 127.0.0.1 for one
// client at a time, which passes the bytes to and from the terminal's own end and tells the
// board what the client does with the lines a pseudo-terminal cannot carry, DTR and BREAK. A
// newer connection takes the board from an older one, as ser2net's kickolduser does. Only
// connections of the user who started the board are served: whoever gets through runs a Forth
// with SYSTEM.
class NetworkHost {
public:
    // Listens on the port (0: one the system picks); throws std::system_error.
    NetworkHost(std::uint16_t port, int terminalFd);
    ~NetworkHost();
    NetworkHost(const NetworkHost&) = delete;
    NetworkHost& operator=(const NetworkHost&) = delete;

    std::uint16_t Port() const { return port_; }
    // Readable while events wait: one byte each, DtrAsserted and the others below.
    int EventFd() const { return events_[0]; }
    static constexpr char DtrAsserted = 'D', DtrCleared = 'd', BreakOn = 'B', BreakOff = 'b';

private:
    void Serve();
    void Tell(char event);

    int listener_ = -1;
    int terminal_ = -1;
    std::uint16_t port_ = 0;
    int stop_[2] = {-1, -1};
    int events_[2] = {-1, -1};
    std::thread thread_;
};
