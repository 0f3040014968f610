/*
 * Keeps simulated time as a number that moves only when a test or the code under test asks. Timers
 * enter themselves in the clock's list and leave it when destroyed, so the clock must outlive
 * them. FakeEventPump drives both posted work and ticks.
 */
#include "support/FakeClock.h"

#include <algorithm>

std::unique_ptr<TickTimer> FakeClock::CreateTimer(int intervalMs) {
    return std::make_unique<FakeTimer>(*this, intervalMs);
}

void FakeClock::SleepMs(int ms) {
    if (ms <= 0) return;
    now_ += ms;
    sleptMs += ms;
}

bool FakeClock::AdvanceToNextTimer() {
    FakeTimer* next = nullptr;
    for (FakeTimer* t : timers_)
        if (t->enabled_ && (!next || t->due_ < next->due_)) next = t;
    if (!next) return false;
    // SleepMs fires nothing, so a timer may be overdue; time then stays put. Due at 100 with
    // interval 100 and slept to 250, it fires at 250 and next at 350.
    now_ = std::max(now_, next->due_);
    // Set before Fire, so a handler that calls Restart has the last word.
    next->due_ = now_ + next->interval_;
    next->Fire();
    return true;
}

void FakeClock::RunUntil(std::int64_t until) {
    for (;;) {
        const FakeTimer* next = nullptr;
        for (const FakeTimer* t : timers_)
            if (t->enabled_ && (!next || t->due_ < next->due_)) next = t;
        if (!next || next->due_ > until) break;
        AdvanceToNextTimer();
    }
    now_ = std::max(now_, until);
}

FakeTimer::FakeTimer(FakeClock& clock, int intervalMs) : clock_(clock), interval_(intervalMs) {
    clock_.timers_.push_back(this);
}

FakeTimer::~FakeTimer() {
    std::erase(clock_.timers_, this);
}

void FakeTimer::SetEnabled(bool on) {
    // Enabling a running timer keeps its deadline.
    if (on && !enabled_) due_ = clock_.now_ + interval_;
    enabled_ = on;
}

void FakeTimer::Restart(int intervalMs) {
    interval_ = intervalMs;
    due_ = clock_.now_ + interval_;
    enabled_ = true;
}

void FakeEventPump::ProcessOnce() {
    ++calls;
    if (!posted_.empty()) {
        auto work = std::move(posted_.front());
        // Removed before it runs, so work that pumps again does not meet itself.
        posted_.pop_front();
        work();
        return;
    }
    clock_.AdvanceToNextTimer();
}
