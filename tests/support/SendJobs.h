#pragma once
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendEngine.h"
#include "transfer/SendSession.h"
#include "transfer/SendState.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// A send of these lines through the engine, SendPos 0, with this SID.
inline SendSession::Job EngineJob(std::vector<std::string> lines, std::int32_t sid = 0) {
    return [lines = std::move(lines), sid](SendContext& ctx,
                                           SessionCore& io) -> Task<std::optional<SendResult>> {
        ctx.send.SendLines = lines;
        ctx.send.SendPos = 0;
        ctx.send.SendEnd = static_cast<std::int32_t>(lines.size());
        ctx.send.SendSid = sid;
        co_return co_await RunSendEngine(ctx, io);
    };
}

// The file as Send Text File's engine mode sends it, the automation command first.
inline SendSession::Job FileJob(std::string path) {
    return [path = std::move(path)](SendContext& ctx, SessionCore& io) -> Task<std::optional<SendResult>> {
        const bool go = co_await RunAutomation(ctx, io);
        if (!go) co_return std::nullopt;
        LoadSendFile(ctx, path, 0);
        co_return co_await RunSendEngine(ctx, io);
    };
}
