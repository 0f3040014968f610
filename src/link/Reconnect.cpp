#include "link/Reconnect.h"

Reconnect::Reconnect(Clock& clock, std::function<bool()> tryOpen, std::function<void()> back)
    : clock_(clock), timer_(clock.CreateTimer(IntervalMs)), tryOpen_(std::move(tryOpen)),
      back_(std::move(back)) {
    timer_->OnTick([this] { Tick(); });
}

void Reconnect::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) Stop();
}

bool Reconnect::PortLost(bool taken) {
    gaveUp_ = enabled_ && !taken && clock_.NowMs() - backAt_ < SettleMs;
    if (enabled_ && !gaveUp_) timer_->SetEnabled(true);
    return Trying();
}

void Reconnect::Stop() {
    timer_->SetEnabled(false);
    // What the user opens next is a fresh start: lost at once, it is tried once more, which is
    // what ser2net needs in the moment after another client left (it takes the connection and
    // says its device is in use).
    backAt_ = INT64_MIN / 2;
}

void Reconnect::Tick() {
    // Stopped first: an open that fails at once under us (lost again) may start a new round.
    timer_->SetEnabled(false);
    if (tryOpen_()) {
        backAt_ = clock_.NowMs();
        back_();
    } else if (enabled_) {
        timer_->SetEnabled(true);
    }
}
