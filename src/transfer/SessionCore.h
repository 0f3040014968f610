#pragma once
#include <coroutine>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// The waiting side of one send: what the board has answered since the last line, and the one
// thing the send waits for now (an answer, a deadline, or both). It is fed from outside (text
// received, the clock passing a deadline, Cancel, the end of the port) and resumes the waiting
// step when its wait is over; it never waits itself.
class SessionCore {
public:
    explicit SessionCore(std::function<std::int64_t()> now) : now_(std::move(now)) {}

    // ---- what the steps of a send use -----------------------------------------------------
    // The text received since the last write (at most ReceiveLimit characters, the newest).
    const std::string& Received() const { return received_; }
    // A line is about to go: what came before it is no answer to it.
    void NoteWrite() { receivedBeforeWrite_ = received_.size(); }
    // The wait for an answer starts: only what came after the last write is kept.
    void DropBeforeWrite();
    void ClearReceived() {
        received_.clear();
        receivedBeforeWrite_ = 0;
    }

    enum class WaitEnd { Answer, Deadline, Abandoned };
    struct Wait {
        SessionCore& core;
        bool await_ready() const noexcept { return core.ready_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { core.waiting_ = h; }
        WaitEnd await_resume() noexcept { return core.Finish(); }
    };
    // Until a received text holds one of the stop characters (none: only the deadline ends it) or
    // ms have passed. Cancel does not cut it short; the end of the port or the window does.
    Wait Answer(std::int64_t ms, std::optional<char> stop1, std::optional<char> stop2 = std::nullopt);
    // Until ms have passed; Cancel ends it at once, as does the end of the port or the window.
    Wait Pause(std::int64_t ms);
    // Back to the driver's event loop once, before the send goes on.
    Wait Yield();

    // ---- what the driver feeds it ---------------------------------------------------------
    void TextReceived(const std::string& text);
    void DeadlinePassed();
    // Cancel: a pause ends now; the step reads the cancel itself.
    void Cancel();
    // Nothing more can be answered (the port went, the window closes): every wait ends at once,
    // this one and the later ones.
    void Abandon();
    bool Abandoned() const { return abandoned_; }
    // A driver that runs several steps on one core (the tests' does) lets the next one wait again.
    void Reopen() { abandoned_ = false; }

    // When the driver should call DeadlinePassed; nothing when no wait has a deadline.
    std::optional<std::int64_t> NextDeadline() const;
    bool Waiting() const { return static_cast<bool>(waiting_); }
    std::int64_t Now() const { return now_(); }

    static constexpr std::size_t ReceiveLimit = 2400;

private:
    Wait Begin(std::int64_t ms, bool cancellable, std::optional<char> stop1, std::optional<char> stop2,
               bool yield = false);
    bool AnswerIn() const;
    void Resume(WaitEnd why);
    WaitEnd Finish();

    std::function<std::int64_t()> now_;
    std::string received_;
    std::size_t receivedBeforeWrite_ = 0;

    std::coroutine_handle<> waiting_;
    bool ready_ = false; // the wait was over before it began
    WaitEnd end_ = WaitEnd::Deadline;
    std::int64_t deadline_ = 0;
    bool cancellable_ = false;
    std::optional<char> stop1_, stop2_;
    bool abandoned_ = false;
};
