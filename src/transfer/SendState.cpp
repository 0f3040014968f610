/*
 * Moves the shared send state between the lists it works through: a file, an include or a fetched
 * definition. PushContext saves the current list on the stack, LoadSendFile or LoadDefinitionText
 * then replaces it, and PopContext brings the saved one back. EndLoad is the common way out: it
 * tells the board once, empties the stack and puts SendPos at the end so that nothing is left to
 * send.
 */
#include "transfer/SendState.h"

#include "forth/LineWords.h"
#include "forth/SourceFile.h"
#include "library/LibraryIndex.h"
#include "link/ComPort.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "transfer/SendContext.h"
#include "transfer/TransferSettings.h"

namespace {
const char* const DirectivePrefix = "// #";
}

void BackUpToDefinition(SendContext& ctx) {
    SendState& s = ctx.send;
    // A failed open leaves SendPos beyond the (empty) lines; only lines that exist are looked at.
    std::int32_t i = s.SendPos - 1;
    const auto count = static_cast<std::int32_t>(s.SendLines.size());
    if (i >= count) i = count - 1;
    if (i < 0) {
        s.SendPos = 0;
        return;
    }
    // SendPos stays just past the directive, so resuming the list does not run it a second time.
    if (s.SendLines[static_cast<std::size_t>(i)].starts_with(DirectivePrefix)) return;
    for (; i >= 0; --i) {
        if (DefinerKind(s.SendLines[static_cast<std::size_t>(i)], ctx.wordTypes, ctx.forth.DefinerWords) !=
            0) {
            s.SendPos = i;
            return;
        }
    }
    s.SendPos = 0;
}

bool PushContext(SendContext& ctx) {
    SendState& s = ctx.send;
    if (s.StackDepth >= StackCapacity) {
        // A board that keeps rejecting a fetched word would otherwise nest without end.
        EndLoad(ctx, "   Definition stack full - aborting\r");
        return false;
    }
    // Backing up comes before the copy, so the level stores the position to resume from and
    // PopContext needs no adjustment.
    BackUpToDefinition(ctx);
    // The depth is raised before it is used as the index, so the first list goes to level 1 and
    // the last one that fits to level 50. At depth 50 the check above refuses.
    ++s.StackDepth;
    SuspendedContext& level = s.DefinitionStack[static_cast<std::size_t>(s.StackDepth)];
    level.SendPos = s.SendPos;
    level.SendEnd = s.SendEnd;
    level.SendSid = s.SendSid;
    level.lines = s.SendLines;
    level.origin = s.SendOrigin;
    level.definition = s.SendDefinition;
    return true;
}

bool PopContext(SendContext& ctx) {
    SendState& s = ctx.send;
    if (s.StackDepth <= 0) return false;
    const SuspendedContext& level = s.DefinitionStack[static_cast<std::size_t>(s.StackDepth)];
    s.SendLines = level.lines;
    s.SendOrigin = level.origin;
    s.SendDefinition = level.definition;
    s.SendPos = level.SendPos;
    s.SendEnd = level.SendEnd;
    s.SendSid = level.SendSid;
    --s.StackDepth;
    return true;
}

void DropDefinitionLevels(SendState& s) {
    std::int32_t kept = 0;
    for (std::int32_t level = 1; level <= s.StackDepth; ++level) {
        auto& from = s.DefinitionStack[static_cast<std::size_t>(level)];
        // Kept levels slide down over the dropped ones. With a file, a definition and an include
        // on levels 1 to 3, the include moves to level 2 and the depth becomes 2.
        if (from.definition) continue;
        ++kept;
        // Skipping the equal case avoids moving a level onto itself.
        if (kept != level) s.DefinitionStack[static_cast<std::size_t>(kept)] = std::move(from);
    }
    s.StackDepth = kept;
}

std::string LoadSendFile(SendContext& ctx, const std::string& name, std::int32_t sid) {
    SendState& s = ctx.send;
    RichPane& pane = ctx.host.Messages();
    const std::string path = ResolveAgainst(name, ctx.host.CurrentFileName());
    s.SendLines.clear();
    s.SendDefinition = false;
    // The key is the resolved path, so different names for one path share an entry. A change on
    // disk after the first read is not seen while the entry exists.
    if (auto known = s.FilesRead.find(path); known != s.FilesRead.end()) {
        s.SendLines = known->second;
    } else {
        SourceRead read = ReadSourceFile(path);
        if (!read.ok) {
            MessageLogFocus("\rCant open file   " + FileNameText(path), Styles::Bold, Colours::WindowText,
                            pane);
            MessageLog("\r   " + read.error, Styles::None, Colours::WindowText, pane);
            // The origin names the unreadable file although the positions still belong to the
            // previous list, so SendPos may lie beyond the lines.
            s.SendOrigin = {path, 0};
            return read.error;
        }
        s.SendLines = std::move(read.lines);
        s.FilesRead.emplace(path, s.SendLines);
    }
    s.SendOrigin = {path, 0};
    s.SendEnd = static_cast<std::int32_t>(s.SendLines.size());
    s.SendSid = sid;
    if (s.SendEnd > 0) {
        s.SendPos = 0;
        MessageLogFocus("\rLoading  ", Styles::None, Colours::Green, pane);
        MessageLogFocus(name, Styles::None, Colours::WindowText, pane);
        return {};
    }
    // SendPos still holds its old value here; EndLoad sets it to SendEnd, which is 0 for an empty
    // file.
    EndLoad(ctx, "Problem with file " + FileNameText(path));
    return "the file is empty";
}

void EndLoad(SendContext& ctx, const std::string& reason) {
    // The load is over even when the port refuses the end text: the stack must not survive a
    // failed write.
    auto finish = [&] {
        MessageLog("\r ****" + reason + " ****", Styles::Bold, Colours::Red, ctx.host.Messages());
        ctx.send.StackDepth = 0;
        ctx.send.SendPos = ctx.send.SendEnd;
    };
    // A later call still logs its reason and resets the state, but writes nothing to the port.
    if (ctx.send.LoadEnded) {
        finish();
        return;
    }
    // Set before the write, so a write that throws is not tried again by the next call.
    ctx.send.LoadEnded = true;
    const std::string endText = ctx.transfer.EOPstrOn() ? ctx.transfer.EOPstr() : std::string();
    try {
        ctx.com.writeToCom(endText + "\r");
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void LoadDefinition(const Library& library, const TSearchResult& found, SendState& send) {
    LoadDefinitionText(send, DefinitionOf(library, found));
}

// The current list is overwritten without being saved, so a list that is to be resumed must go
// through PushContext first.
void LoadDefinitionText(SendState& send, DefinitionText d) {
    send.SendLines = std::move(d.lines);
    send.SendOrigin = std::move(d.origin);
    send.SendPos = 0;
    send.SendEnd = static_cast<std::int32_t>(send.SendLines.size());
    send.SendSid = d.sid;
    send.SendDefinition = true;
}
