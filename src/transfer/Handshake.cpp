/*
 * Carries the exchange with the board around a written line: the write opens a new answer, the
 * wait gathers text until a character or the deadline ends it, and the codes in that text give the
 * reply's class. On an error the same text also yields the rejected word. The automation command
 * is written the same way, but it is followed by a fixed pause and its answer is not classified.
 */
#include "transfer/Handshake.h"

#include "platform/AsciiText.h"

#include "link/ComPort.h"
#include "platform/MessageLog.h"
#include "transfer/SendContext.h"
#include "transfer/SessionCore.h"
#include "transfer/TransferSettings.h"

#include <algorithm>

namespace {

constexpr char Ack = 6;
constexpr char Enq = 5;

std::string LastThree(const std::string& s) {
    return s.size() <= 3 ? s : s.substr(s.size() - 3);
}

} // namespace

std::string AutomationFileType(const std::string& fileName) {
    std::size_t nameStart = fileName.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    // The last dot may belong to a folder: in "lib.old/main" it stands before the name, so the
    // result is empty. "main.fth" gives "FTH", while "a.c" gives ".C" with its dot.
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return UpperAscii(LastThree(fileName.substr(dot)));
}

void WriteForAnswer(SendContext& ctx, SessionCore& io, const std::string& text) {
    // The mark is set before the write, so that even an immediate answer falls after it.
    io.NoteWrite();
    ctx.com.writeToCom(text);
}

Task<bool> RunAutomation(SendContext& ctx, SessionCore& io) {
    if (!ctx.com.IsOpen()) {
        ctx.com.Boxes().ShowMessage("You need to open a com port first");
        co_return false;
    }
    const std::string fileType = AutomationFileType(ctx.host.CurrentFileName());
    std::string command;
    std::int64_t waitMs = 0;
    if (ctx.transfer.AutomationOn()) {
        // The loop runs on after a match, so the last matching row gives both command and wait. A
        // file without an extension matches a row whose mask is empty.
        for (int n = 1; n <= AutomationRowCount; ++n) {
            AutomationRow row = ctx.transfer.Row(n);
            if (UpperAscii(LastThree(row.mask)) != fileType) continue;
            command = row.command;
            waitMs = ctx.transfer.WaitMs(n);
        }
    }
    // A command of one character is not sent, yet its row's wait still applies.
    if (command.size() > 1) {
        WriteForAnswer(ctx, io, command + "\r");
        MessageLogFocus("\rSent to Target --- " + command, Styles::None, Colours::WindowText,
                        ctx.host.Messages());
    }
    // The wait ends at the first 10 ms step past it: 500 ms lasts 510, 0 ms lasts 10.
    co_await io.Pause(waitMs < 0 ? 0 : (waitMs / 10 + 1) * 10);
    co_return true;
}

Task<TargetReply> WaitForReply(SendContext& ctx, SessionCore& io) {
    // What came before the line goes; what came after it was written stays.
    io.DropBeforeWrite();
    std::optional<char> eol, error;
    if (ctx.transfer.EolCharOn()) eol = static_cast<char>(ctx.transfer.EolChar());
    if (ctx.transfer.OnErrorOn()) error = static_cast<char>(ctx.transfer.OnErrorChar());
    const SessionCore::WaitEnd end =
        co_await io.Answer(ReplyWaitMs(ctx.transfer.ReplyTimeoutMs()), error, eol);
    const std::string buffer = io.Received();
    io.NoteWrite(); // a wait without a write in between starts empty
    TargetReply reply = ReplyNone;
    // The class rests on codes 6 and 5, whatever characters the settings chose to end the wait.
    // Each later test overrides the one before.
    if (buffer.find(Ack) != std::string::npos) reply = ReplyAcknowledged;
    if (buffer.find(Enq) != std::string::npos) reply = ReplyError;
    if (end == SessionCore::WaitEnd::Deadline) reply = ReplyTimeOut;
    if (ctx.host.DebugOn()) {
        std::string type = reply == ReplyNone ? "" : "Type " + std::to_string(static_cast<int>(reply));
        MessageLogFocus("\r" + type + " Received [" + buffer + "]", Styles::None, Colours::Blue,
                        ctx.host.Messages());
    }
    co_return reply;
}

Task<void> EndOfLineDelay(SendContext& ctx, SessionCore& io) {
    if (ctx.transfer.EolDelOn()) co_await io.Pause(ctx.transfer.EolDelMs());
}

// For "12 foo" followed by ENQ the scan stops at the space and returns "foo". Without a space it
// takes everything from the start; a space right before the ENQ gives an empty word.
std::string UnknownWordInReply(const std::string& reply) {
    const std::size_t enq = reply.find(Enq);
    if (enq == std::string::npos) return {};
    std::size_t start = enq;
    while (start > 0) {
        --start;
        if (reply[start] == ' ') break;
    }
    return TrimBlanks(std::string_view(reply).substr(start, enq - start));
}
