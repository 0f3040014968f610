/*
 * Passes events to a SendSession one at a time and, after each round, either sets the timer for
 * its next deadline or takes the session down and reports its result. Port text, timer ticks and
 * the public calls go through Feed, which queues what arrives while an input is being handled and
 * then calls Settle. Successive sessions share the timer and the port's received handler, so both
 * are reset when one ends.
 */
#include "transfer/SessionDriver.h"

#include "link/ComPort.h"
#include "platform/Clock.h"

#include <algorithm>
#include <limits>

SessionDriver::SessionDriver(Clock& clock, ComPort& com) : clock_(clock), com_(com) {
    timer_ = clock_.CreateTimer(1000);
    timer_->OnTick([this] {
        // Each tick is used once: with armed_ cleared before Feed, Settle sets the timer afresh if
        // a deadline is still ahead.
        timer_->SetEnabled(false);
        armed_.reset();
        Feed([](SendSession& s) { s.DeadlinePassed(); });
    });
}

SessionDriver::~SessionDriver() {
    com_.received = nullptr;
}

bool SessionDriver::Run(std::unique_ptr<SendSession> session, Finished finished) {
    if (session_) return false;
    session_ = std::move(session);
    finished_ = std::move(finished);
    com_.received = [this](const std::string& text) {
        // The text is copied because a queued input can run after the caller's reference is gone.
        Feed([text](SendSession& s) { s.TextReceived(text); });
    };
    // The session can finish inside Start, so finished may run before Run returns.
    Feed([](SendSession& s) { s.Start(); });
    return true;
}

void SessionDriver::Cancel() {
    Feed([](SendSession& s) { s.Cancel(); });
}

void SessionDriver::Close() {
    Feed([](SendSession& s) { s.Close(); });
}

void SessionDriver::PortClosed() {
    Feed([](SendSession& s) { s.PortClosed(); });
}

void SessionDriver::Feed(std::function<void(SendSession&)> input) {
    if (!session_) return;
    if (feeding_) {
        queued_.push_back(std::move(input));
        return;
    }
    feeding_ = true;
    input(*session_);
    while (!queued_.empty() && session_ && !session_->Finished()) {
        auto next = std::move(queued_.front());
        queued_.pop_front();
        next(*session_);
    }
    // Inputs left over when the session finishes are dropped, so they cannot reach the next one.
    queued_.clear();
    feeding_ = false;
    Settle();
}

void SessionDriver::Settle() {
    if (!session_) return;
    if (session_->Finished()) {
        timer_->SetEnabled(false);
        armed_.reset();
        com_.received = nullptr;
        // Moved out first, so that Running() is already false and finished may call Run for the
        // next send.
        std::unique_ptr<SendSession> done = std::move(session_);
        Finished finished = std::move(finished_);
        const std::optional<SendResult> result = done->Result();
        done.reset();
        if (finished) finished(result);
        return;
    }
    const std::optional<std::int64_t> due = session_->NextDeadline();
    if (!due) {
        timer_->SetEnabled(false);
        armed_.reset();
        return;
    }
    // A later deadline keeps the timer set for the earlier one, which then finds the wait not
    // over and sets it again: each line's reply moves the deadline, and setting a timer again
    // for every line costs more than one early tick per time-out.
    if (armed_ && *armed_ <= *due && timer_->Enabled()) return;
    // A deadline of 5800 at time 5000 gives a wait of 800 ms; one already past gives 0.
    const std::int64_t wait =
        std::clamp<std::int64_t>(*due - clock_.NowMs(), 0, std::numeric_limits<int>::max());
    armed_ = due;
    timer_->Restart(static_cast<int>(wait));
}
