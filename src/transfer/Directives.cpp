#include "transfer/Directives.h"

#include "forth/SourceFile.h"
#include "library/LibraryFiles.h"
#include "library/LibraryIndex.h"
#include "link/ComPort.h"
#include "platform/AsciiText.h"
#include "platform/Colour.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "transfer/Handshake.h"
#include "transfer/SendContext.h"
#include "transfer/SendResult.h"
#include "transfer/SendState.h"
#include "transfer/SessionCore.h"
#include "transfer/TransferSettings.h"

namespace {

const char* const DirectivePrefix = "// #";

void PastDirectiveLine(SendState& s) {
    if (s.SendPos != s.SendEnd) ++s.SendPos;
}

} // namespace

std::string DirectiveKeyword(const std::string& line) {
    if (!line.starts_with(DirectivePrefix)) return {};
    std::size_t i = 4;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::size_t start = i;
    while (i < line.size() && IsAsciiLetter(line[i]))
        ++i;
    return LowerAscii(line.substr(start, i - start));
}

Task<bool> DoDirective(SendContext& ctx, SessionCore& io, const std::string& line) {
    const std::string keyword = DirectiveKeyword(line);
    if (keyword == "library") {
        LoadLibraryFile(ctx, line);
    } else if (keyword == "include") {
        IncludeDirective(ctx, line);
        co_return true;
    } else if (keyword == "libdir") {
        co_await LoadLibraryDirInSteps(ctx, io, line);
    } else if (keyword == "reload") {
        ReloadLibrary(ctx);
    } else if (keyword == "send") {
        co_await SendDirective(ctx, io, line);
        co_return true;
    }
    co_return false;
}

Task<bool> LoadLibraryDirInSteps(SendContext& ctx, SessionCore& io, std::string text,
                                 std::function<bool()> stop) {
    const std::int32_t sid = SidOption(text);
    IndexFullOnce boxes(ctx.com.Boxes());
    const LibraryLoad load = WithBoxes(ctx, boxes);
    LoadPace pace(ctx.clock);
    const bool whole =
        co_await LoadFilesInSteps(load, io, LibraryDirFiles(load, text), sid, std::move(stop), pace);
    SettleLibrary(load);
    co_return whole;
}

Task<bool> LoadFilesInSteps(const LibraryLoad& load, SessionCore& io, std::vector<std::string> paths,
                            std::int32_t sid, std::function<bool()> stop, LoadPace& pace) {
    // A pass of the event loop after each of thousands of small files would cost more than
    // the files; a step ends after a few milliseconds or a number of files instead.
    for (const std::string& path : paths) {
        if (stop && stop()) co_return false;
        const std::optional<AppendedFile> file = AppendLibraryFile(load, path, sid);
        if (file) {
            // A file of megabytes is indexed in steps of its own.
            LineIndexer indexer(load.library, load.wordTypes, file->fileNumber, file->firstLine,
                                static_cast<std::int64_t>(load.library.LibraryLines.size()), sid);
            while (indexer.Step(IndexStepLines, load.stopRequested, load.dialogs)) {
                if (!pace.TimeUp()) continue;
                co_await io.Yield();
                pace.Restart();
            }
            LibraryFileIndexed(load);
        }
        if (!pace.StepOver()) continue;
        co_await io.Yield();
        pace.Restart();
    }
    co_return true;
}

void IncludeDirective(SendContext& ctx, const std::string& line) {
    // Both are taken before anything moves, so a bad "sid=" leaves the list as it was.
    const std::string path = ResolveLibraryPath(ctx, line);
    const std::int32_t sid = SidOption(line);
    const LineOrigin at{ctx.send.SendOrigin.file, ctx.send.SendOrigin.line + ctx.send.SendPos};
    PastDirectiveLine(ctx.send);
    // An empty file has nothing to send; ending the whole load for it would drop the rest.
    const SourceRead read = ReadSourceFile(path);
    if (read.ok && read.lines.empty()) {
        MessageLogFocus("\rInclude file is empty: " + FileNameText(path), Styles::None, Colours::Red,
                        ctx.host.Messages());
        return;
    }
    if (!PushContext(ctx)) {
        // The load has been ended; the run must not count as sent.
        if (!ctx.send.FailedDirective)
            ctx.send.FailedDirective = DirectiveFailure{at, "definition stack full at this include"};
        return;
    }
    const std::string error = LoadSendFile(ctx, path, sid);
    if (!error.empty() && !ctx.send.FailedDirective)
        ctx.send.FailedDirective =
            DirectiveFailure{at, "cannot read include " + ctx.send.SendOrigin.file + ": " + error};
}

Task<void> SendDirective(SendContext& ctx, SessionCore& io, const std::string& line) {
    const LineOrigin at{ctx.send.SendOrigin.file, ctx.send.SendOrigin.line + ctx.send.SendPos};
    const std::string text = DirectiveArgument(line);
    std::int32_t ms = DelayOption(line);
    PastDirectiveLine(ctx.send);
    if (ms > MaxSendDelayMs) {
        MessageLog("\rdelay=" + std::to_string(ms) + " is longer than " + std::to_string(MaxSendDelayMs) +
                       " ms; waiting " + std::to_string(MaxSendDelayMs) + " ms",
                   Styles::None, Colours::Red, ctx.host.Messages());
        ms = MaxSendDelayMs;
    }
    co_await SendRaw(ctx, io, text + "\r\n", 0);
    // The board answers the text as it answers any line; left unread, that answer would be
    // taken for the answer to the line after the directive.
    const TargetReply reply = co_await WaitForReply(ctx, io);
    if (reply == ReplyError) {
        const std::string word = UnknownWordInReply(io.Received());
        EndLoad(ctx, "   Send directive refused - aborting\r");
        throw SendStop{SendOutcome::DirectiveFailed, at,
                       "the board refused the send directive's text: " + word};
    }
    if (reply == ReplyTimeOut) {
        EndLoad(ctx, "Time out - no response from target\r");
        throw SendStop{SendOutcome::TimeOut, at, {}};
    }
    if (ms > 0) co_await io.Pause(ms);
    co_await SendRaw(ctx, io, "\x06\r\n", 20);
}

Task<void> SendRaw(SendContext& ctx, SessionCore& io, const std::string& text, std::int32_t ms) {
    MessageLog("\rSending: " + text, Styles::None, Colours::WindowText, ctx.host.Messages());
    WriteForAnswer(ctx, io, text);
    if (ms > 0) co_await io.Pause(ms);
}

void ClearLibrary(SendContext& ctx) {
    ReloadLibrary(ctx);
    ctx.send.StackDepth = 0;
}

void ReloadLibrary(SendContext& ctx) {
    EmptyLibrary(ctx.library);
    ctx.host.SetLibraryGauge(0);
    // The files being sent stay suspended; what the library gave is gone with it.
    DropDefinitionLevels(ctx.send);
    // The library windows empty their panes and LibraryWordList when told.
    ctx.host.LibrariesChanged();
}
