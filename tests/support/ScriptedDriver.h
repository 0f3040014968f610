#pragma once
#include "platform/EventPump.h"
#include "transfer/Directives.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendEngine.h"
#include "transfer/SessionCore.h"
#include "transfer/SessionTask.h"
#include "transfer/SimpleSender.h"

#include <string>

// Runs a step of a send to its end on the fake clock, as the program's driver would on the
// event loop: the fake pump delivers what the board says, the step's deadline is a fake timer.
// The step works on ctx as it stands (the fixture's send state), so a test sees what it left.
class ScriptedDriver {
public:
    ScriptedDriver(SendContext& ctx, EventPump& pump);
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;

    template <class T> T Run(Task<T> task) {
        io.Reopen();
        task.Start();
        while (!task.Done())
            Step();
        return task.Result();
    }
    SessionCore io;

private:
    // One pass of events; a closing window or a closed port end the wait as the program's
    // driver would.
    void Step();
    SendContext& ctx_;
    EventPump& pump_;
    std::unique_ptr<TickTimer> timer_;
    std::optional<std::int64_t> armed_;
};

// The steps of a send, each run to its end by the driver kept for ctx.
SendResult RunSendEngine(SendContext& ctx);
TargetReply WaitForReply(SendContext& ctx);
bool RunAutomation(SendContext& ctx);
void EndOfLineDelay(SendContext& ctx);
bool DoDirective(SendContext& ctx, const std::string& line);
void SendRaw(SendContext& ctx, const std::string& text, std::int32_t ms);
void SendSidPrefix(SendContext& ctx);
SendResult SendFileSimple(SendContext& ctx, const SimpleSendHooks& hooks = {});
