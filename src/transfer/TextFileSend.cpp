#include "transfer/TextFileSend.h"

#include "forth/SourceFile.h"
#include "platform/Colour.h"
#include "platform/MessageLog.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"
#include "transfer/SimpleSender.h"

namespace {
// The progress ends however the run is left, an error included.
struct ProgressEnd {
    SendProgress& progress;
    const TextFileDisplay& display;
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
        break;
    }
    return {};
}
} // namespace

std::optional<std::string> WhereItFailed(const SendResult& result) {
    if (!EndsEarly(result.outcome)) return std::nullopt;
    if (result.outcome == SendOutcome::FileUnreadable) return result.lastLine.file + ": " + Reason(result);
    if (!result.anyLine && result.outcome != SendOutcome::DirectiveFailed) return std::nullopt;
    return FailureLine(result.lastLine.file, result.lastLine.line, Reason(result));
}

void ProgressLineSent(SendProgress& progress, const SendState& send, std::int32_t line) {
    if (send.StackDepth == 0 && send.SendOrigin.file == progress.Path())
        progress.FileLineSent(send.SendOrigin.line + line);
}

std::optional<SendResult> SendTextFile(SendContext& ctx, bool simple, SendProgress& progress,
                                       const TextFileDisplay& display) {
    std::optional<SendResult> result;
    [&] {
        if (!RunAutomation(ctx)) return;
        LoadSendFile(ctx, ctx.host.CurrentFileName(), 0);
        // Only a file that was read counts its lines; a failed read leaves earlier positions.
        const bool read = !ctx.send.SendLines.empty();
        // The pane is cleared below, which would take the reason a file could not be read with
        // it and leave only "Processing complete": the reason is told again after the clearing.
        std::string unreadable;
        if (!read) {
            SourceRead again = ReadSourceFile(ctx.send.SendOrigin.file);
            if (!again.ok) unreadable = again.error;
        }
        progress.Start(ctx.send.SendOrigin.file, read ? ctx.send.SendEnd : 0);
        ProgressEnd end{progress, display};
        if (display.changed) display.changed();
        if (display.clearMessages) display.clearMessages();
        RichPane& pane = ctx.host.Messages();
        MessageLog("\rProcessing File: ", Styles::Bold, Colours::WindowText, pane);
        MessageLog(ctx.host.CurrentFileName() + "\r", Styles::None, Colours::Green, pane);
        if (!unreadable.empty())
            MessageLog("\rCant open file   " + ctx.send.SendOrigin.file + ": " + unreadable, Styles::Bold,
                       Colours::Red, pane);
        if (!simple) {
            // Even with nothing to send, the engine ends the load that the automation began.
            result = RunSendEngine(ctx);
        } else if (unreadable.empty()) {
            SimpleSendHooks hooks;
            hooks.lineSent = [&](std::int32_t i) {
                progress.FileLineSent(i);
                if (display.changed) display.changed();
            };
            result = SendFileSimple(ctx, hooks);
        } else {
            result = SendResult{};
        }
        if (!unreadable.empty() && result->outcome != SendOutcome::PortLost) {
            result->outcome = SendOutcome::FileUnreadable;
            result->lastLine = {ctx.send.SendOrigin.file, 0};
            result->detail = unreadable;
        }
        end.outcome = result->outcome;
    }();
    return result;
}
