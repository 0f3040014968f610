#pragma once
#include "platform/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

// Brings back a port that went away (a board reset or replugged, a network connection that
// dropped): once a second it tries to open the same port name again, until that works or the
// user takes over by choosing a port or pressing connect.
class Reconnect {
public:
    // tryOpen opens the port and says whether that worked; back runs once it has.
    Reconnect(Clock& clock, std::function<bool()> tryOpen, std::function<void()> back);

    static constexpr int IntervalMs = 1000;

    // The "Reconnect automatically" switch; switching it off ends a running attempt.
    void SetEnabled(bool on);
    bool Enabled() const { return enabled_; }

    // The open port went away: starts trying, when enabled and unless the port went away again
    // within SettleMs of coming back (a server that takes the connection and closes it, as
    // ser2net does when its device is missing, would be brought back for ever). A port another
    // of our programs took is waited for however soon that was. Whether it tries.
    bool PortLost(bool taken = false);
    static constexpr int SettleMs = 3000;
    // The last loss was one of those.
    bool GaveUp() const { return gaveUp_; }
    // The user chose a port or pressed connect: whatever they chose replaces the lost port.
    void Stop();
    bool Trying() const { return timer_->Enabled(); }
    // The port's connection got further (made or failed): the next try now, not at the second.
    void TryNow() {
        if (Trying()) Tick();
    }

private:
    void Tick();

    Clock& clock_;
    std::unique_ptr<TickTimer> timer_;
    std::function<bool()> tryOpen_;
    std::function<void()> back_;
    bool enabled_ = true;
    bool gaveUp_ = false;
    std::int64_t backAt_ = INT64_MIN / 2;
};
