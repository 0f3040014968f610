#include "link/Reconnect.h"

Reconnect::Reconnect(Clock& clock, std::function<bool()> tryOpen, std::function<void()> back)
    : timer_(clock.CreateTimer(IntervalMs)), tryOpen_(std::move(tryOpen)), back_(std::move(back)) {
    timer_->OnTick([this] { Tick(); });
}

void Reconnect::SetEnabled(bool on) {
    enabled_ = on;
    if (!on) Stop();
}

void Reconnect::PortLost() {
    if (enabled_) timer_->SetEnabled(true);
}

void Reconnect::Stop() {
    timer_->SetEnabled(false);
}

void Reconnect::Tick() {
    // Stopped first: an open that fails at once under us (lost again) may start a new round.
    timer_->SetEnabled(false);
    if (tryOpen_()) {
        back_();
    } else if (enabled_) {
        timer_->SetEnabled(true);
    }
}
