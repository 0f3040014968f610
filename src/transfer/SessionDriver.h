#pragma once
#include "transfer/SendSession.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class ComPort;
class TickTimer;

// Runs one send at a time on the program's event loop: what the port receives is fed to the
// session, one timer is set to the session's next deadline (none while nothing is due), and the
// session's result is handed on once it has unwound. An input that arrives while the session is
// still working on the last one (a message box shown inside a send runs events) waits its turn.
class SessionDriver {
public:
    using Finished = std::function<void(const std::optional<SendResult>&)>;

    SessionDriver(Clock& clock, ComPort& com);
    ~SessionDriver();
    SessionDriver(const SessionDriver&) = delete;
    SessionDriver& operator=(const SessionDriver&) = delete;

    bool Running() const { return static_cast<bool>(session_); }
    // Starts the session (refused, false, while one runs). finished runs once, when the send is
    // over, after the session has been taken down.
    bool Run(std::unique_ptr<SendSession> session, Finished finished);
    void Cancel();
    void Close();
    void PortClosed();

private:
    void Feed(std::function<void(SendSession&)> input);
    void Settle();

    Clock& clock_;
    ComPort& com_;
    std::unique_ptr<TickTimer> timer_;
    std::optional<std::int64_t> armed_;
    std::unique_ptr<SendSession> session_;
    Finished finished_;
    bool feeding_ = false;
    std::deque<std::function<void(SendSession&)>> queued_;
};
