#include "transfer/Handshake.h"

#include "platform/AsciiText.h"

#include "link/ComPort.h"
#include "platform/MessageLog.h"
#include "transfer/SendContext.h"
#include "transfer/TransferSettings.h"

#include <algorithm>

namespace {

constexpr char Ack = 6;
constexpr char Enq = 5;

// ReplyTimer runs only inside a wait, also when the wait is left by an error.
class ReplyTimerOn {
public:
    explicit ReplyTimerOn(SendHost& host) : host_(host) { host_.SetReplyTimer(true); }
    ~ReplyTimerOn() { host_.SetReplyTimer(false); }
    ReplyTimerOn(const ReplyTimerOn&) = delete;
    ReplyTimerOn& operator=(const ReplyTimerOn&) = delete;

private:
    SendHost& host_;
};

std::string LastThree(const std::string& s) {
    return s.size() <= 3 ? s : s.substr(s.size() - 3);
}

// A wait also ends when the window is closing or the port has gone: nothing can answer then.
bool WaitAbandoned(SendContext& ctx) {
    return ctx.flags.Closing || !ctx.com.IsOpen();
}

} // namespace

std::string AutomationFileType(const std::string& fileName) {
    std::size_t nameStart = fileName.find_last_of("/\\");
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    std::size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || dot < nameStart) return {};
    return UpperAscii(LastThree(fileName.substr(dot)));
}

bool RunAutomation(SendContext& ctx) {
    if (!ctx.com.IsOpen()) {
        ctx.com.Boxes().ShowMessage("You need to open a com port first");
        return false;
    }
    const std::string fileType = AutomationFileType(ctx.host.CurrentFileName());
    std::string command;
    std::int64_t waitMs = 0;
    if (ctx.transfer.AutomationOn()) {
        for (int n = 1; n <= AutomationRowCount; ++n) {
            AutomationRow row = ctx.transfer.Row(n);
            if (UpperAscii(LastThree(row.mask)) != fileType) continue;
            command = row.command;
            waitMs = ctx.transfer.WaitMs(n);
        }
    }
    if (command.size() > 1) {
        ctx.com.writeToCom(command + "\r");
        MessageLogFocus("\rSent to Target --- " + command, Styles::None, Colours::WindowText,
                        ctx.host.Messages());
    }
    ctx.flags.ReplyTicks = 0;
    {
        ReplyTimerOn timer(ctx.host);
        // ticks > wait / 10 as a real division, without a fraction.
        while (!(std::int64_t{ctx.flags.ReplyTicks} * 10 > waitMs) && !ctx.flags.Closing)
            ctx.pump.ProcessOnce();
    }
    ctx.flags.CancelRequested = false;
    return true;
}

TargetReply WaitForReply(SendContext& ctx) {
    // What came before the line goes; what came after it was written stays, though its receive
    // event was handled in the write's own wait for the transmitter.
    std::string& received = ctx.com.ReceiveBuffer;
    received.erase(0, std::min(ctx.com.ReceivedBeforeWrite, received.size()));
    ctx.com.ReceivedBeforeWrite = 0;
    ctx.flags.ReplyTicks = 0;
    const bool eolOn = ctx.transfer.EolCharOn();
    const char eol = eolOn ? static_cast<char>(ctx.transfer.EolChar()) : 0;
    const bool errorOn = ctx.transfer.OnErrorOn();
    const char error = errorOn ? static_cast<char>(ctx.transfer.OnErrorChar()) : 0;
    const std::int32_t timeoutTicks = ReplyTimeoutTicks(ctx.transfer.ReplyTimeoutMs());
    {
        ReplyTimerOn timer(ctx.host);
        for (;;) {
            ctx.pump.ProcessOnce();
            if (ctx.flags.ReplyTicks >= timeoutTicks) break;
            const std::string& buffer = ctx.com.ReceiveBuffer;
            if (errorOn && buffer.find(error) != std::string::npos) break;
            if (eolOn && buffer.find(eol) != std::string::npos) break;
            if (WaitAbandoned(ctx)) break;
        }
    }
    const std::string& buffer = ctx.com.ReceiveBuffer;
    ctx.com.ReceivedBeforeWrite = buffer.size(); // a wait without a write in between starts empty
    TargetReply reply = ReplyNone;
    if (buffer.find(Ack) != std::string::npos) reply = ReplyAcknowledged;
    if (buffer.find(Enq) != std::string::npos) reply = ReplyError;
    if (ctx.flags.ReplyTicks > timeoutTicks - 1) reply = ReplyTimeOut;
    if (ctx.host.DebugOn()) {
        std::string type = reply == ReplyNone ? "" : "Type " + std::to_string(static_cast<int>(reply));
        MessageLogFocus("\r" + type + " Recieved [" + buffer + "]", Styles::None, Colours::Blue,
                        ctx.host.Messages());
    }
    return reply;
}

void EndOfLineDelay(SendContext& ctx) {
    if (ctx.transfer.EolDelOn()) ctx.clock.SleepMs(ctx.transfer.EolDelMs());
}
