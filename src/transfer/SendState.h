#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "forth/SourceFile.h"
#include "transfer/SharedLines.h"

#include <map>

struct SendContext;
struct Library;
struct TSearchResult;
struct DefinitionText;

constexpr std::int32_t StackCapacity = 50; // suspended contexts, levels 1 to 50

struct SuspendedContext {
    std::int32_t SendPos = 0; // already moved back to the start of the failing definition
    std::int32_t SendEnd = 0;
    std::int32_t SendSid = 0;
    SharedLines lines;
    LineOrigin origin;
    bool definition = false; // the lines are a definition fetched from the library
};

// A directive that could not do its work (an include whose file gave no lines, a library the
// library's text could not take): its line and why. The run does not count as sent.
struct DirectiveFailure {
    LineOrigin line;
    std::string reason;
};

// The one send state all senders share. It persists between runs.
struct SendState {
    SharedLines SendLines;
    LineOrigin SendOrigin;
    std::int32_t SendPos = 0;
    std::int32_t SendEnd = 0;
    std::int32_t SendSid = 0;
    bool SendDefinition = false; // SendLines is a definition fetched from the library
    std::array<SuspendedContext, StackCapacity + 1> DefinitionStack{}; // [0] unused
    std::int32_t StackDepth = 0;
    // True while a run of the engine or the simple sender is on the stack; a second send is
    // refused while it is set.
    bool Running = false;
    // The first directive of the current engine run that failed; cleared when a run starts.
    std::optional<DirectiveFailure> FailedDirective;
    // The line the send is working on (given to the directives, or written): where an error
    // inside the send is reported.
    LineOrigin AtLine;
    // The files this send has read, by path: an include met again (a level further down the
    // stack, say) refers to the lines read the first time.
    std::map<std::string, SharedLines> FilesRead;
    // The loading end string has gone out for this send: a board is told once that the load is
    // over, however many reasons the send finds to end it.
    bool LoadEnded = false;
};

// Moves SendPos back from the failed line (SendPos - 1) to the nearest line at or before it
// that holds a definer word, or to 0; a failed "// #" line leaves SendPos after it.
void BackUpToDefinition(SendContext& ctx);
// Backs up, then suspends the list (lines, positions, SID, origin) on the next level.
// False when the stack is full: nothing is stored and the load has been ended with
// "   Definition stack full - aborting\r".
bool PushContext(SendContext& ctx);
// Restores the top level; false when the stack is empty.
bool PopContext(SendContext& ctx);
// Drops the suspended levels that hold fetched definitions, keeping the files' levels (the file
// sent and its includes) in their order: what the library gave is gone with the library.
void DropDefinitionLevels(SendState& s);
// Reads the file into SendLines, the name resolved against the folder of CurrentFileName unless
// absolute (drive, "\\" or "/"), matched ignoring case where the exact name is missing. Logs
// "\rLoading  " and the name. An empty file ends the load ("Problem with file "); a file that
// cannot be read logs "\rCant open file   ", the path and why, and leaves SendLines empty with
// SendPos, SendEnd and SendSid as they were. A bad file throws nothing; only the port's write
// errors pass through. Returns why no lines were read, or nothing when they were.
std::string LoadSendFile(SendContext& ctx, const std::string& name, std::int32_t sid);
// Writes the loading end string (or nothing) and a CR, unless this send has written it already,
// logs "\r ****", the reason and " ****" in bold red, drops the stack and sets SendPos to
// SendEnd. A write error is thrown after the state has been reset.
void EndLoad(SendContext& ctx, const std::string& reason);

// Replaces SendLines with the definition's lines (DefinitionOf), SendPos 0, SendEnd the count,
// SendSid the entry's; SendOrigin names the library file and line. StackDepth is left alone.
void LoadDefinition(const Library& library, const TSearchResult& found, SendState& send);
void LoadDefinitionText(SendState& send, DefinitionText definition);
