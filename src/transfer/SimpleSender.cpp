/*
 * Sends the current file to the board line by line as a coroutine that is suspended while it waits
 * for each answer. A missing or unreadable file is thrown to the awaiting caller, while a port
 * error during the sending becomes the PortLost outcome. If an end-of-line character is set, it is
 * also sent once at the end, whether the file went through, timed out or was cancelled.
 */
#include "transfer/SimpleSender.h"

#include "forth/SourceFile.h"
#include "link/ComPort.h"
#include "platform/Colour.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SessionCore.h"
#include "transfer/TransferSettings.h"

#include <optional>
#include <stdexcept>

namespace {
void Log(SendContext& ctx, const std::string& text, StyleSet style, ColourValue colour) {
    MessageLogFocus(text, style, colour, ctx.host.Messages());
}

} // namespace

Task<SendResult> SendFileSimple(SendContext& ctx, SessionCore& io, SimpleSendHooks hooks) {
    const std::string path = ctx.host.CurrentFileName();
    if (path.empty()) throw std::runtime_error(" ** no File selected to send **");
    SourceRead read = ReadSourceFile(path);
    if (!read.ok) throw std::runtime_error("Cannot read file " + FileNameText(path) + ": " + read.error);
    // Only a reference: read stays in the coroutine's frame, so the lines outlive every
    // suspension.
    const std::vector<std::string>& lines = read.lines;
    const auto count = static_cast<std::int32_t>(lines.size());

    if (hooks.started) hooks.started(count);
    // A Cancel left over from an earlier run must not stop this one at its first line.
    ctx.flags.CancelRequested = false;
    std::optional<char> eol;
    // Converted once, so an edit during the send does not change the character. Without one, each
    // line waits out the full 6000 ms, and ten lines take at least a minute.
    if (ctx.transfer.EolCharOn()) eol = static_cast<char>(ctx.transfer.EolChar());

    Log(ctx, "\rSending File ", Styles::None, Colours::Green);
    Log(ctx, path, Styles::None, Colours::WindowText);

    SendResult result;
    result.lastLine.file = path;
    bool stopped = false;
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            // Emptied before the write: a fast board's answer can arrive before the next step.
            io.ClearReceived();
            ctx.com.writeToCom(lines[static_cast<std::size_t>(i)] + "\r");
            result.lastLine.line = i;
            result.anyLine = true;
            if (hooks.lineSent) hooks.lineSent(i);
            co_await EndOfLineDelay(ctx, io);

            // The window closing ends the wait at once: no waiting for the board then.
            const SessionCore::WaitEnd end = co_await io.Answer(SimpleLineWaitMs, eol);
            if (!ctx.com.IsOpen()) throw SerialError("Port is not open");

            const bool timedOut = end == SessionCore::WaitEnd::Deadline;
            const bool cancel = ctx.flags.CancelRequested;
            // An answer in time with no Cancel is the normal case and moves on to the next line.
            if (!timedOut && !cancel) continue;
            Log(ctx, timedOut ? "\rTime out waiting for target" : "\r Cancel received", Styles::Bold,
                Colours::Red);
            if (eol) {
                stopped = true;
                // If the time-out and a Cancel come together, the time-out decides the outcome and
                // the message.
                result.outcome = timedOut ? SendOutcome::TimeOut : SendOutcome::Cancelled;
                Log(ctx, " Sending ", Styles::None, Colours::Green);
                Log(ctx, std::string(1, *eol), Styles::None, Colours::WindowText);
                ctx.com.writeToCom(std::string(1, *eol) + "\r");
                break;
            }
            // Without an end-of-line character every line runs into its time-out and the file
            // goes on; a Cancel still ends it, only nothing closes the transfer.
            if (cancel) {
                // The message above spoke only of the time-out, so the Cancel is told here as
                // well.
                if (timedOut) Log(ctx, "\r Cancel received", Styles::Bold, Colours::Red);
                stopped = true;
                result.outcome = SendOutcome::Cancelled;
                break;
            }
        }
    } catch (const SerialError&) {
        result.outcome = SendOutcome::PortLost;
    }
    // Nothing more is written to a port that is gone.
    if (result.outcome == SendOutcome::PortLost) co_return result;

    // A stopped run has already sent the character inside the loop. An empty file skips the loop
    // and still gets it here.
    if (eol && !stopped) {
        Log(ctx, std::string("\rFile transfer complete, Sending ") + *eol, Styles::Bold, Colours::Green);
        try {
            ctx.com.writeToCom(std::string(1, *eol) + "\r");
        } catch (const SerialError&) {
            result.outcome = SendOutcome::PortLost;
        }
    }
    co_return result;
}
