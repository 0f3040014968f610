#include "transfer/SendEngine.h"

#include "platform/AsciiText.h"

#include "library/LibraryIndex.h"
#include "link/ComPort.h"
#include "platform/MessageLog.h"
#include "platform/SerialLink.h"
#include "transfer/Directives.h"
#include "transfer/FetchGuard.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SessionCore.h"

namespace {

// A position names a line only when it lies inside both the list and its recorded end: a failed
// include or file open can leave SendPos and SendEnd beyond the lines there are.
bool HasLine(const SendState& s, std::int32_t pos) {
    return pos >= 0 && pos < s.SendEnd && pos < static_cast<std::int32_t>(s.SendLines.size());
}

const std::string& LineAt(const SendState& s, std::int32_t pos) {
    return s.SendLines[static_cast<std::size_t>(pos)];
}

void Log(SendContext& ctx, const std::string& text, StyleSet style, ColourValue colour) {
    MessageLogFocus(text, style, colour, ctx.host.Messages());
}

// The directive runs first, it may move SendPos or replace the lines; a directive that takes
// its line hands the line now at SendPos to the same check. False when that leaves no line to
// send.
Task<bool> SendLineAtPos(SendContext& ctx, SessionCore& io, bool popped) {
    SendState& s = ctx.send;
    for (;;) {
        if (!HasLine(s, s.SendPos)) co_return false;
        s.AtLine = {s.SendOrigin.file, s.SendOrigin.line + s.SendPos};
        const std::string directive = LineAt(s, s.SendPos);
        const bool took = co_await DoDirective(ctx, io, directive);
        if (ctx.flags.CancelRequested) {
            // A Cancel during the directive's own pause: no further line goes out.
            EndLoad(ctx, "Send Cancelled\r");
            co_return false;
        }
        if (!took) break;
    }
    const std::int32_t n = s.SendPos;
    if (!HasLine(s, n)) co_return false;
    co_await SendSidPrefix(ctx, io);
    const std::string line = LineAt(s, n);
    s.AtLine = {s.SendOrigin.file, s.SendOrigin.line + n};
    // Refused whole before any of it goes: the board must not get the first part of a line.
    if (line.size() + 1 > SerialQueueBytes) {
        EndLoad(ctx, "   Line too long - aborting\r");
        throw SendStop{SendOutcome::Failed,
                       {s.SendOrigin.file, s.SendOrigin.line + n},
                       "line too long (" + std::to_string(line.size()) + " characters, at most " +
                           std::to_string(SerialQueueBytes - 1) + ")"};
    }
    WriteForAnswer(ctx, io, line + "\r");
    if (ctx.host.DebugOn()) {
        if (popped) {
            Log(ctx,
                "\r Sending Line[" + std::to_string(n) + "] " + line +
                    "  Stack(popped)=" + std::to_string(s.StackDepth) + "\r",
                Styles::None, Colours::Purple);
        } else {
            Log(ctx, "\r Sending Line[" + std::to_string(n) + "] ", Styles::None, Colours::Green);
            Log(ctx, line, Styles::None, Colours::WindowText);
            Log(ctx, "Stack=" + std::to_string(s.StackDepth), Styles::None, Colours::Green);
        }
    }
    s.SendPos = n + 1;
    ctx.host.LineSent(s, n);
    co_return true;
}

// The port went away under the run: nothing can be written, not even the end of the load.
void EndLoadWithoutPort(SendContext& ctx) {
    MessageLog("\r ****   Port closed - aborting\r ****", Styles::Bold, Colours::Red, ctx.host.Messages());
    ctx.send.StackDepth = 0;
    ctx.send.SendPos = ctx.send.SendEnd;
}

} // namespace

Task<void> SendSidPrefix(SendContext& ctx, SessionCore& io) {
    if (ctx.send.SendSid == ctx.forth.CurrentSid) co_return;
    co_await SendRaw(ctx, io, std::to_string(ctx.send.SendSid) + " " + ctx.forth.SidCommand + "\r", 0);
    co_await WaitForReply(ctx, io);
    ctx.forth.CurrentSid = ctx.send.SendSid;
}

Task<bool> SendNextLine(SendContext& ctx, SessionCore& io) {
    SendState& s = ctx.send;
    if (ctx.flags.CancelRequested) EndLoad(ctx, "Send Cancelled\r");
    bool sent = false;
    if (s.SendPos != s.SendEnd) sent = co_await SendLineAtPos(ctx, io, false);
    // An exhausted list, or a step that found no line: the next suspended list goes on.
    while (!sent && PopContext(ctx))
        sent = co_await SendLineAtPos(ctx, io, true);
    co_await EndOfLineDelay(ctx, io);
    co_return sent;
}

SendOutcome ResolveUnknownWord(SendContext& ctx, const std::string& word) {
    Log(ctx, "\rSearching library for ", Styles::None, Colours::WindowText);
    Log(ctx, word, Styles::Bold, Colours::WindowText);
    ctx.host.FetchingWord(word, ctx.send.StackDepth);
    TSearchResult found;
    // A refusal without a word names nothing to fetch; the library's nameless entries (a definer
    // that ends its line) are no answer to it.
    if (word.empty() || !FindWord(ctx.library, word, found)) {
        EndLoad(ctx, "   Word not in library - aborting\r");
        return SendOutcome::WordNotInLibrary;
    }
    if (!PushContext(ctx)) return SendOutcome::StackFull;
    LoadDefinition(ctx.library, found, ctx.send);
    Log(ctx, "\rFound in ", Styles::None, Colours::Green);
    Log(ctx, found.Library + "\t", Styles::None, Colours::WindowText);
    Log(ctx, "Stack Depth= " + std::to_string(ctx.send.StackDepth), Styles::None, Colours::Blue);
    return SendOutcome::Sent;
}

namespace {

// What the program asked to be done between two lines, before the next goes. A cancelled send
// leaves it to be done once it is over: the Cancel was not meant for work not yet begun.
Task<void> RunInterludes(SendContext& ctx, SessionCore& io) {
    while (!ctx.flags.CancelRequested)
        if (Interlude work = ctx.host.TakeInterlude())
            co_await work(ctx, io);
        else
            break;
}

} // namespace

Task<SendResult> RunSendEngine(SendContext& ctx, SessionCore& io) {
    SendResult result;
    SendState& s = ctx.send;
    // The first reason a run stops is the one it reports; later steps only unwind.
    auto stop = [&result](SendOutcome why) {
        if (result.outcome == SendOutcome::Sent) result.outcome = why;
    };
    FetchGuard guard;
    s.FailedDirective.reset();
    try {
        for (;;) {
            if (!ctx.com.IsOpen()) {
                stop(SendOutcome::PortLost);
                EndLoadWithoutPort(ctx);
                ctx.host.FocusTerminal();
                s.LoadEnded = false; // a next run on this state ends its own load
                co_return result;
            }
            if (ctx.flags.CancelRequested) stop(SendOutcome::Cancelled);
            bool sent = false;
            try {
                co_await RunInterludes(ctx, io);
                sent = co_await SendNextLine(ctx, io);
            } catch (const SendStop& at) { // the step has ended the load
                if (result.outcome == SendOutcome::Sent) {
                    result.outcome = at.outcome;
                    result.anyLine = true;
                    result.lastLine = at.line;
                    result.detail = at.detail;
                }
                continue;
            }
            if (!sent) {
                if (ctx.flags.CancelRequested) stop(SendOutcome::Cancelled);
                break;
            }
            result.anyLine = true;
            result.lastLine = {s.SendOrigin.file, s.SendOrigin.line + s.SendPos - 1};
            ctx.host.SetLibraryGauge(ctx.library.IndexCount());
            const TargetReply reply = co_await WaitForReply(ctx, io);
            // A refusal looks its word up in what was loaded while the line was answered.
            co_await RunInterludes(ctx, io);
            if (reply == ReplyError) {
                const std::string word = UnknownWordInReply(io.Received());
                SendOutcome got = SendOutcome::Sent;
                if (!guard.MayFetch(result.lastLine, word)) {
                    EndLoad(ctx, "   Word still refused after loading - aborting\r");
                    got = SendOutcome::RefusedAgain;
                } else {
                    got = ResolveUnknownWord(ctx, word);
                }
                if (got != SendOutcome::Sent) {
                    stop(got);
                    result.word = word;
                }
            } else if (reply == ReplyTimeOut) {
                stop(SendOutcome::TimeOut);
                EndLoad(ctx, "Time out - no response from target\r");
            } else {
                guard.Taken(result.lastLine);
            }
        }
        if (!ctx.com.IsOpen()) {
            stop(SendOutcome::PortLost);
            EndLoadWithoutPort(ctx);
        } else {
            // Red and framed either way: only the words may tell a failure from the end.
            const bool failed = result.outcome != SendOutcome::Sent || s.FailedDirective;
            EndLoad(ctx, failed ? "\rProcessing stopped" : "\rProcessing complete");
        }
    } catch (const SerialError&) {
        if (ctx.com.IsOpen()) throw; // a write the open port refused: the command's error
        stop(SendOutcome::PortLost);
        EndLoadWithoutPort(ctx);
    }
    if (result.outcome == SendOutcome::Sent && s.FailedDirective) {
        result.outcome = SendOutcome::DirectiveFailed;
        result.lastLine = s.FailedDirective->line;
        result.detail = s.FailedDirective->reason;
    }
    ctx.host.FocusTerminal();
    s.LoadEnded = false; // a next run on this state ends its own load; an error leaves it for the guard
    co_return result;
}
