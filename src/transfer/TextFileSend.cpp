/*
 * Runs a whole send, either of the current file or of lines handed in by the caller. Both ways
 * start with the automation command and give no result if that step says not to go on; then the
 * shared send state is filled and the engine, or for a file optionally the simple sender, works
 * through it. For a file, the progress is started and ended around the sending, and WhereItFailed
 * turns the final result into one line of text.
 */
#include "transfer/TextFileSend.h"

#include "forth/SourceFile.h"
#include "platform/Colour.h"
#include "platform/MessageLog.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"
#include "transfer/SessionCore.h"
#include "transfer/SimpleSender.h"

namespace {
// The progress ends however the run is left, an error included.
struct ProgressEnd {
    SendProgress& progress;
    TextFileDisplay& display;
    // Stays Cancelled unless the run gets as far as storing its real outcome, so an exception or
    // the destruction of the suspended coroutine is reported as a Cancel.
    SendOutcome outcome = SendOutcome::Cancelled;
    ~ProgressEnd() {
        progress.Finish(outcome);
        if (display.changed) display.changed();
    }
};

std::string Reason(const SendResult& r) {
    switch (r.outcome) {
    case SendOutcome::TimeOut:
        return "no answer from the board";
    case SendOutcome::WordNotInLibrary:
        // An empty word means that the line was refused without a word to name.
        return r.word.empty() ? "the board refused the line" : "word not in library: " + r.word;
    case SendOutcome::StackFull:
        return "definition stack full at " + r.word;
    case SendOutcome::PortLost:
        return "the port was lost";
    case SendOutcome::RefusedAgain:
        return "word still refused after loading: " + r.word;
    case SendOutcome::DirectiveFailed:
    case SendOutcome::FileUnreadable:
    case SendOutcome::Failed:
        return r.detail;
    case SendOutcome::Sent:
    case SendOutcome::Cancelled:
        // These two are no failures, so they have no reason to tell.
        break;
    }
    return {};
}
} // namespace

std::optional<std::string> WhereItFailed(const SendResult& result) {
    if (!EndsEarly(result.outcome)) return std::nullopt;
    // No line of the file was reached, so the text names the path alone.
    if (result.outcome == SendOutcome::FileUnreadable) return result.lastLine.file + ": " + Reason(result);
    // An error before any line (a setting that is no number) still says what it was.
    if (result.outcome == SendOutcome::Failed && result.lastLine.file.empty()) return result.detail;
    // With no line given to the board there is no place to point at; a failed directive is the
    // exception, as it can fail before any line goes out.
    if (!result.anyLine && result.outcome != SendOutcome::DirectiveFailed) return std::nullopt;
    return FailureLine(result.lastLine.file, result.lastLine.line, Reason(result));
}

void ProgressLineSent(SendProgress& progress, const SendState& send, std::int32_t line) {
    if (send.StackDepth == 0 && send.SendOrigin.file == progress.Path())
        progress.FileLineSent(send.SendOrigin.line + line);
}

Task<std::optional<SendResult>> SendTextFile(SendContext& ctx, SessionCore& io, bool simple,
                                             SendProgress& progress, TextFileDisplay display) {
    const bool go = co_await RunAutomation(ctx, io);
    if (!go) co_return std::nullopt;
    LoadSendFile(ctx, ctx.host.CurrentFileName(), 0);
    // Only a file that was read counts its lines; a failed read leaves earlier positions.
    const bool read = !ctx.send.SendLines.empty();
    // The pane is cleared below, which would take the reason a file could not be read with
    // it and leave only "Processing complete": the reason is told again after the clearing.
    std::string unreadable;
    // An empty list can mean an empty file or a failed read. Reading again tells them apart: only
    // a failed read leaves a reason in unreadable.
    if (!read) {
        SourceRead again = ReadSourceFile(ctx.send.SendOrigin.file);
        if (!again.ok) unreadable = again.error;
    }
    progress.Start(ctx.send.SendOrigin.file, read ? ctx.send.SendEnd : 0);
    // Declared after Start, so leaving the function from here on, by whatever way, ends a progress
    // that has begun.
    ProgressEnd end{progress, display};
    if (display.changed) display.changed();
    if (display.clearMessages) display.clearMessages();
    RichPane& pane = ctx.host.Messages();
    MessageLog("\rProcessing File: ", Styles::Bold, Colours::WindowText, pane);
    MessageLog(ctx.host.CurrentFileName() + "\r", Styles::None, Colours::Green, pane);
    if (!unreadable.empty())
        MessageLog("\rCant open file   " + ctx.send.SendOrigin.file + ": " + unreadable, Styles::Bold,
                   Colours::Red, pane);
    SendResult result;
    if (!simple) {
        // Even with nothing to send, the engine ends the load that the automation began.
        result = co_await RunSendEngine(ctx, io);
    } else if (unreadable.empty()) {
        SimpleSendHooks hooks;
        hooks.lineSent = [&progress, &display](std::int32_t i) {
            progress.FileLineSent(i);
            if (display.changed) display.changed();
        };
        result = co_await SendFileSimple(ctx, io, hooks);
    }
    // The engine had nothing to send and knows nothing of the failed read, so its outcome is
    // replaced; a lost port is kept as the outcome.
    if (!unreadable.empty() && result.outcome != SendOutcome::PortLost) {
        result.outcome = SendOutcome::FileUnreadable;
        result.lastLine = {ctx.send.SendOrigin.file, 0};
        result.detail = unreadable;
    }
    // Must come before the return, as the destructor of end reads it to finish the progress.
    end.outcome = result.outcome;
    co_return result;
}

Task<std::optional<SendResult>> SendWordLines(SendContext& ctx, SessionCore& io,
                                              std::vector<std::string> lines, LineOrigin origin,
                                              std::function<void(const std::string&)> status) {
    const bool go = co_await RunAutomation(ctx, io);
    if (!go) co_return std::nullopt;
    SendState& send = ctx.send;
    // The size is taken before the lines are moved away on the next statement.
    send.SendEnd = static_cast<std::int32_t>(lines.size());
    send.SendLines = std::move(lines);
    send.SendOrigin = std::move(origin);
    // An empty stack and position 0 make the engine begin with these lines, whatever an earlier
    // send left in the shared state.
    send.StackDepth = 0;
    send.SendPos = 0;
    // Read after the automation command has run, so a change made during that step is taken in.
    send.SendSid = ctx.forth.CurrentSid;
    if (status) status("Sending word");
    co_return co_await RunSendEngine(ctx, io);
}
