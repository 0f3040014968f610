/*
 * Puts tick timers, blocking sleeps and elapsed milliseconds behind the Clock interface.
 */
#pragma once
#include "platform/Clock.h"

class QtClock : public Clock {
public:
    std::unique_ptr<TickTimer> CreateTimer(int intervalMs) override;
    void SleepMs(int ms) override;
    std::int64_t NowMs() const override;
};
