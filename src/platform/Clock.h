#pragma once
#include <cstdint>
#include <functional>
#include <memory>

// A repeating timer whose ticks are delivered while events are processed.
class TickTimer {
public:
    virtual ~TickTimer() = default;
    virtual void SetEnabled(bool on) = 0; // enabling a running timer does not restart its interval
    virtual bool Enabled() const = 0;
    // Runs (again) from now on, every intervalMs: one timer serves deadlines of any length.
    virtual void Restart(int intervalMs) = 0;
    void OnTick(std::function<void()> handler) { tick_ = std::move(handler); }

protected:
    void Fire() {
        if (tick_) tick_();
    }

private:
    std::function<void()> tick_;
};

// Time as the program sees it: repeating timers and the blocking pauses that process no events.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::unique_ptr<TickTimer> CreateTimer(int intervalMs) = 0;
    virtual void SleepMs(int ms) = 0; // blocks; no event is processed meanwhile
    virtual std::int64_t NowMs() const = 0;
};
