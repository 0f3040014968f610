#pragma once
#include "platform/Clock.h"
#include "platform/EventPump.h"

#include <deque>
#include <functional>
#include <vector>

// Simulated time. Timers fire only when the fake pump is asked to process events, so a
// 15-second time-out costs microseconds.
class FakeClock : public Clock {
public:
    std::unique_ptr<TickTimer> CreateTimer(int intervalMs) override;
    void SleepMs(int ms) override;
    std::int64_t NowMs() const override { return now_; }

    // Moves time to the next deadline of an enabled timer and fires it. False when none runs.
    bool AdvanceToNextTimer();
    // Lets time run to `until`, firing on the way every tick that falls due by then.
    void RunUntil(std::int64_t until);
    std::int64_t sleptMs = 0;

private:
    friend class FakeTimer;
    std::int64_t now_ = 0;
    std::vector<class FakeTimer*> timers_;
};

class FakeTimer : public TickTimer {
public:
    FakeTimer(FakeClock& clock, int intervalMs);
    ~FakeTimer() override;
    void SetEnabled(bool on) override;
    bool Enabled() const override { return enabled_; }
    void Restart(int intervalMs) override;

private:
    friend class FakeClock;
    FakeClock& clock_;
    int interval_;
    bool enabled_ = false;
    std::int64_t due_ = 0;
};

// Runs posted work first (one item per call, as events arrive one at a time), else lets the
// simulated clock run to the next timer tick. Counts its calls so tests can bound a wait.
class FakeEventPump : public EventPump {
public:
    explicit FakeEventPump(FakeClock& clock) : clock_(clock) {}
    void ProcessOnce() override;
    void Post(std::function<void()> work) { posted_.push_back(std::move(work)); }
    std::size_t calls = 0;

private:
    FakeClock& clock_;
    std::deque<std::function<void()>> posted_;
};
