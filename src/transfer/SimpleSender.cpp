#include "transfer/SimpleSender.h"

#include "forth/SourceFile.h"
#include "link/ComPort.h"
#include "platform/Colour.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "transfer/SendContext.h"
#include "transfer/TransferSettings.h"

#include <optional>
#include <stdexcept>

namespace {
void Log(SendContext& ctx, const std::string& text, StyleSet style, ColourValue colour) {
    MessageLogFocus(text, style, colour, ctx.host.Messages());
}

// The reply timer runs only inside the wait; it stops however the wait is left.
struct ReplyTimerOn {
    SendHost& host;
    explicit ReplyTimerOn(SendHost& h) : host(h) { host.SetReplyTimer(true); }
    ~ReplyTimerOn() { host.SetReplyTimer(false); }
};
} // namespace

SendResult SendFileSimple(SendContext& ctx, const SimpleSendHooks& hooks) {
    const std::string path = ctx.host.CurrentFileName();
    if (path.empty()) throw std::runtime_error(" ** no File selected to send **");
    SourceRead read = ReadSourceFile(path);
    if (!read.ok) throw std::runtime_error("Cannot read file " + FileNameText(path) + ": " + read.error);
    const std::vector<std::string>& lines = read.lines;
    const auto count = static_cast<std::int32_t>(lines.size());

    if (hooks.started) hooks.started(count);
    ctx.flags.CancelRequested = false;
    std::optional<char> eol;
    if (ctx.transfer.EolCharOn()) eol = static_cast<char>(ctx.transfer.EolChar());

    Log(ctx, "\rSending File ", Styles::None, Colours::Green);
    Log(ctx, path, Styles::None, Colours::WindowText);

    SendResult result;
    result.lastLine.file = path;
    bool stopped = false;
    try {
        for (std::int32_t i = 0; i < count; ++i) {
            // Emptied before the write, not after: the first write of a run waits for the
            // transmitter while events run, and a fast board's answer can arrive in that wait.
            ctx.com.ReceiveBuffer.clear();
            ctx.com.writeToCom(lines[static_cast<std::size_t>(i)] + "\r");
            result.lastLine.line = i;
            result.anyLine = true;
            if (hooks.lineSent) hooks.lineSent(i);
            if (ctx.transfer.EolDelOn()) ctx.clock.SleepMs(ctx.transfer.EolDelMs());

            ctx.flags.ReplyTicks = 0;
            {
                ReplyTimerOn timer(ctx.host);
                while (ctx.flags.ReplyTicks < SimpleLineTicks) {
                    if (eol && ctx.com.ReceiveBuffer.find(*eol) != std::string::npos) break;
                    if (ctx.flags.Closing) break; // the window is closing: no waiting for the board
                    if (!ctx.com.IsOpen()) throw SerialError("Port is not open");
                    ctx.pump.ProcessOnce();
                }
            }

            const bool timedOut = ctx.flags.ReplyTicks > SimpleLineTicks - 1;
            const bool cancel = ctx.flags.CancelRequested;
            if (!timedOut && !cancel) continue;
            Log(ctx, timedOut ? "\rTime out waiting for traget" : "\r Cancel recieved", Styles::Bold,
                Colours::Red);
            if (eol) {
                stopped = true;
                result.outcome = timedOut ? SendOutcome::TimeOut : SendOutcome::Cancelled;
                Log(ctx, " Sending ", Styles::None, Colours::Green);
                Log(ctx, std::string(1, *eol), Styles::None, Colours::WindowText);
                ctx.com.writeToCom(std::string(1, *eol) + "\r");
                break;
            }
            // Without an end-of-line character every line runs into its time-out and the file
            // goes on; a Cancel still ends it, only nothing closes the transfer.
            if (cancel) {
                if (timedOut) Log(ctx, "\r Cancel recieved", Styles::Bold, Colours::Red);
                stopped = true;
                result.outcome = SendOutcome::Cancelled;
                break;
            }
        }
    } catch (const SerialError&) {
        result.outcome = SendOutcome::PortLost;
        return result;
    }

    if (eol && !stopped) {
        Log(ctx, std::string("\rFile transfer complete, Sending ") + *eol, Styles::Bold, Colours::Green);
        try {
            ctx.com.writeToCom(std::string(1, *eol) + "\r");
        } catch (const SerialError&) {
            result.outcome = SendOutcome::PortLost;
        }
    }
    return result;
}
