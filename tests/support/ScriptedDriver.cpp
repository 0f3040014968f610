/*
 * Lets tests call the steps of a send as plain functions, although each is a task that waits for
 * replies and deadlines. A call finds the driver registered for its context, which starts the task
 * and pumps events until it is done. A driver must therefore exist for the context first, or the
 * call throws.
 */
#include "support/ScriptedDriver.h"

#include "link/ComPort.h"

#include <algorithm>
#include <map>
#include <stdexcept>

namespace {
// The driver a fixture keeps for its context: its steps share what the board has said.
std::map<const SendContext*, ScriptedDriver*>& Kept() {
    static std::map<const SendContext*, ScriptedDriver*> kept;
    return kept;
}

template <class T, class Make> T RunOn(SendContext& ctx, Make make) {
    auto it = Kept().find(&ctx);
    if (it == Kept().end()) throw std::logic_error("no scripted driver for this context");
    return it->second->Run(make(it->second->io));
}
} // namespace

ScriptedDriver::ScriptedDriver(SendContext& ctx, EventPump& pump)
    : io([&clock = ctx.clock] { return clock.NowMs(); }), ctx_(ctx), pump_(pump),
      timer_(ctx.clock.CreateTimer(1000)) {
    timer_->OnTick([this] {
        // Stops the timer so that it fires once per deadline, and forgets the deadline so that the
        // next one is armed afresh.
        timer_->SetEnabled(false);
        armed_.reset();
        io.DeadlinePassed();
    });
    ctx_.com.received = [this](const std::string& text) { io.TextReceived(text); };
    // emplace leaves an earlier driver of the same context in place, which is why the destructor
    // removes the entry only when it is its own.
    Kept().emplace(&ctx_, this);
}

ScriptedDriver::~ScriptedDriver() {
    if (auto it = Kept().find(&ctx_); it != Kept().end() && it->second == this) Kept().erase(it);
    ctx_.com.received = nullptr;
}

void ScriptedDriver::Step() {
    // Abandons the wait once; later passes go on to pump events while the task finishes.
    if ((ctx_.flags.Closing || !ctx_.com.IsOpen()) && !io.Abandoned()) {
        io.Abandon();
        return;
    }
    const std::optional<std::int64_t> due = io.NextDeadline();
    if (!due) {
        timer_->SetEnabled(false);
        armed_.reset();
    } else if (armed_ != due) {
        armed_ = due;
        // At 500 ms on the clock a deadline of 800 arms the timer for 300 ms; one already past
        // gives 0, not a negative interval.
        timer_->Restart(static_cast<int>(std::max<std::int64_t>(0, *due - ctx_.clock.NowMs())));
    }
    // With nothing to wait for, no event could resume the task and Run would loop forever.
    if (!io.Waiting()) throw std::logic_error("a step stopped without waiting for anything");
    pump_.ProcessOnce();
}

SendResult RunSendEngine(SendContext& ctx) {
    // The inner call passes io as well and so picks the overload that returns the task, not this
    // function again.
    return RunOn<SendResult>(ctx, [&](SessionCore& io) { return RunSendEngine(ctx, io); });
}

TargetReply WaitForReply(SendContext& ctx) {
    return RunOn<TargetReply>(ctx, [&](SessionCore& io) { return WaitForReply(ctx, io); });
}

bool RunAutomation(SendContext& ctx) {
    return RunOn<bool>(ctx, [&](SessionCore& io) { return RunAutomation(ctx, io); });
}

void EndOfLineDelay(SendContext& ctx) {
    RunOn<void>(ctx, [&](SessionCore& io) { return EndOfLineDelay(ctx, io); });
}

bool DoDirective(SendContext& ctx, const std::string& line) {
    return RunOn<bool>(ctx, [&](SessionCore& io) { return DoDirective(ctx, io, line); });
}

void SendRaw(SendContext& ctx, const std::string& text, std::int32_t ms) {
    RunOn<void>(ctx, [&](SessionCore& io) { return SendRaw(ctx, io, text, ms); });
}

void SendSidPrefix(SendContext& ctx) {
    RunOn<void>(ctx, [&](SessionCore& io) { return SendSidPrefix(ctx, io); });
}

SendResult SendFileSimple(SendContext& ctx, const SimpleSendHooks& hooks) {
    return RunOn<SendResult>(ctx, [&](SessionCore& io) { return SendFileSimple(ctx, io, hooks); });
}
