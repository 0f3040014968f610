/*
 * Holds the received text and at most one suspended step. Begin sets up a wait and decides whether
 * it is already over; if not, the step's handle is kept until an input reaches Resume with the
 * reason. Finish hands that reason to the step and clears the stop characters.
 */
#include "transfer/SessionCore.h"

#include <algorithm>
#include <utility>

void SessionCore::DropBeforeWrite() {
    // If 5 characters were held at NoteWrite and 3 came since, the first 5 go and the 3 stay, so
    // an early answer is not lost.
    received_.erase(0, std::min(receivedBeforeWrite_, received_.size()));
    receivedBeforeWrite_ = 0;
}

SessionCore::Wait SessionCore::Begin(std::int64_t ms, bool cancellable, std::optional<char> stop1,
                                     std::optional<char> stop2, bool yield) {
    stop1_ = stop1;
    stop2_ = stop2;
    cancellable_ = cancellable;
    deadline_ = now_() + std::max<std::int64_t>(0, ms);
    ready_ = false;
    // Tested first: once abandoned, even an answer already received ends the wait as Abandoned.
    if (abandoned_) {
        ready_ = true;
        end_ = WaitEnd::Abandoned;
    } else if (AnswerIn()) {
        ready_ = true;
        end_ = WaitEnd::Answer;
    } else if (ms <= 0 && !yield) {
        // A yield skips this and suspends with a deadline of now, so the next DeadlinePassed
        // resumes it.
        ready_ = true;
        end_ = WaitEnd::Deadline;
    }
    return Wait{*this};
}

SessionCore::Wait SessionCore::Answer(std::int64_t ms, std::optional<char> stop1, std::optional<char> stop2) {
    return Begin(ms, false, stop1, stop2);
}

SessionCore::Wait SessionCore::Pause(std::int64_t ms) {
    return Begin(ms, true, std::nullopt, std::nullopt);
}

SessionCore::Wait SessionCore::Yield() {
    return Begin(0, false, std::nullopt, std::nullopt, true);
}

bool SessionCore::AnswerIn() const {
    return (stop1_ && received_.find(*stop1_) != std::string::npos) ||
           (stop2_ && received_.find(*stop2_) != std::string::npos);
}

SessionCore::WaitEnd SessionCore::Finish() {
    ready_ = false;
    stop1_.reset();
    stop2_.reset();
    return end_;
}

void SessionCore::Resume(WaitEnd why) {
    if (!waiting_) return;
    end_ = why;
    // The handle is cleared before resuming, because the step may start its next wait inside this
    // call and store a new handle that must survive.
    std::exchange(waiting_, {}).resume();
}

void SessionCore::TextReceived(const std::string& text) {
    received_ += text;
    // The newest text holds the answer being waited for; the oldest goes.
    if (received_.size() > ReceiveLimit) {
        const std::size_t dropped = received_.size() - ReceiveLimit;
        received_.erase(0, dropped);
        // The mark moves with the text: at 2440 characters 40 are dropped, so a mark of 100
        // becomes 60 and one of 30 becomes 0.
        receivedBeforeWrite_ = receivedBeforeWrite_ > dropped ? receivedBeforeWrite_ - dropped : 0;
    }
    if (waiting_ && AnswerIn()) Resume(WaitEnd::Answer);
}

void SessionCore::DeadlinePassed() {
    if (waiting_ && now_() >= deadline_) Resume(WaitEnd::Deadline);
}

void SessionCore::Cancel() {
    // A cancelled pause reports Deadline, just like one that ran out.
    if (waiting_ && cancellable_) Resume(WaitEnd::Deadline);
}

void SessionCore::Abandon() {
    abandoned_ = true;
    Resume(WaitEnd::Abandoned);
}

std::optional<std::int64_t> SessionCore::NextDeadline() const {
    if (!waiting_) return std::nullopt;
    return deadline_;
}
