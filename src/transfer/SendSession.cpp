/*
 * Runs one job as a coroutine and turns the way it ends into a stored result. Start creates the
 * guarded job and runs it up to its first wait; after that, the inputs passed to core_ resume it.
 * An exception from the job becomes a Failed result.
 */
#include "transfer/SendSession.h"

#include "link/ComPort.h"
#include "platform/Clock.h"

SendSession::SendSession(const SendEnvironment& env, Job job, bool endsLoad)
    : host_(env.host, env.currentFile),
      core_([&clock = env.clock] { return clock.NowMs(); }), ctx_{state_,       env.library, env.com,
                                                                  env.transfer, env.forth,   env.wordTypes,
                                                                  control_,     env.clock,   host_},
      job_(std::move(job)), endsLoad_(endsLoad) {}

SendSession::~SendSession() = default;

void SendSession::Start() {
    if (root_) return;
    root_.emplace(Guarded());
    root_->Start();
    if (root_->Done()) result_ = root_->Result();
}

void SendSession::Cancel() {
    // The flag is set first because core_.Cancel can resume the send within the call, and the
    // resumed step must already see it.
    control_.CancelRequested = true;
    core_.Cancel();
}

void SendSession::Close() {
    control_.CancelRequested = true;
    control_.Closing = true;
    core_.Abandon();
}

Task<std::optional<SendResult>> SendSession::Guarded() {
    std::optional<SendResult> result;
    std::string error;
    bool failed = false;
    try {
        result = co_await job_(ctx_, core_);
    } catch (const std::exception& e) {
        failed = true;
        error = e.what();
    } catch (...) {
        failed = true;
        error = "unknown error";
    }
    if (failed) {
        SendResult f;
        f.outcome = SendOutcome::Failed;
        f.detail = error;
        f.lastLine = state_.AtLine;
        f.anyLine = !state_.AtLine.file.empty();
        // EndLoad would log a second reason if the load had already been ended.
        if (endsLoad_ && !state_.LoadEnded) {
            try {
                EndLoad(ctx_, "   Send failed - aborting\r");
            } catch (...) {
                // The port refused even the end of the load; the result says what failed first.
            }
        }
        // EndLoad empties the stack itself, but it is not called on every path here.
        state_.StackDepth = 0;
        host_.FocusTerminal();
        result = f;
    }
    // A job that has waited finishes inside a later input, long after Start has returned, so the
    // result is stored here.
    result_ = result;
    co_return result;
}
