#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "library/DirectiveText.h"
#include "platform/Clock.h"
#include "transfer/SessionTask.h"

struct SendContext;
class SessionCore;

// The longest pause a send directive's "delay=" gets; a longer one is cut to it, with a message.
constexpr std::int32_t MaxSendDelayMs = 60000;

// The keyword of a directive line: the first word after "// #" (blanks may stand between),
// lower-cased; empty when the line is no directive. Only "library", "include", "libdir",
// "reload" and "send" act.
std::string DirectiveKeyword(const std::string& line);

// Acts on a line that begins with "// #" just before the engine sends it; other lines, and
// directive lines whose keyword is none of the five, are left alone. Only the keyword's own
// action runs, so a path holding "send" or "library" means nothing. Errors (a library file
// that cannot be read, an option that is no number) are thrown, ending the send. A folder of
// library files is loaded in steps, back to the event loop in between. True when the
// directive took its line (include, send): the line is not sent, and the line now at SendPos
// must pass this check in its turn.
Task<bool> DoDirective(SendContext& ctx, SessionCore& io, const std::string& line);
// A "// #libdir" load goes back to the event loop after this many files or milliseconds.
constexpr std::size_t LibDirStepFiles = 256;
constexpr std::int64_t LibDirStepMs = 15;
// The files of a libdir pattern (directive form: the quoted pattern, optionally "sid=N") in
// those steps. stop is asked before each file; false when it ended the load early.
Task<bool> LoadLibraryDirInSteps(SendContext& ctx, SessionCore& io, std::string text,
                                 std::function<bool()> stop = {});

// Where a load of many files ends its step: after LibDirStepFiles files or LibDirStepMs ms.
class LoadPace {
public:
    explicit LoadPace(Clock& clock) : clock_(clock), start_(clock.NowMs()) {}
    // A file was loaded: true when the step is over. The next step starts with Restart.
    bool StepOver() { return ++files_ >= LibDirStepFiles || TimeUp(); }
    bool TimeUp() const { return clock_.NowMs() - start_ >= LibDirStepMs; }
    void Restart() {
        start_ = clock_.NowMs();
        files_ = 0;
    }

private:
    Clock& clock_;
    std::int64_t start_;
    std::size_t files_ = 0;
};

// Lines a step of indexing one file reads before it looks at the clock.
constexpr std::int64_t IndexStepLines = 4096;

// Loads the files with `load`, in the steps of `pace`, back to the event loop in between (a
// large file's indexing too); stop is asked before each file. False when it ended the load
// early. The library is not settled.
Task<bool> LoadFilesInSteps(const LibraryLoad& load, SessionCore& io, std::vector<std::string> paths,
                            std::int32_t sid, std::function<bool()> stop, LoadPace& pace);

// Moves SendPos past the directive line (unless it equals SendEnd), suspends the list and
// loads the quoted file with the line's "sid=" number. An empty file is passed over with a
// message. When the stack is full the load has been ended instead.
void IncludeDirective(SendContext& ctx, const std::string& line);

// Moves SendPos past the directive line (unless it equals SendEnd), then writes the quoted
// text with CR LF and waits for the board's answer to it, as to any line; then pauses "delay="
// ms (at most MaxSendDelayMs), writes ACK CR LF (which the board does not answer) and pauses
// 20 ms. The pauses are deadlines a Cancel ends. A refused or unanswered text ends the load
// and throws SendStop.
Task<void> SendDirective(SendContext& ctx, SessionCore& io, const std::string& line);

// Logs "\rSending: " and the text, writes the text to the port, then pauses ms (none for
// ms <= 0) on the clock.
Task<void> SendRaw(SendContext& ctx, SessionCore& io, const std::string& text, std::int32_t ms);

// Empties the library: lines, files, index, the stack of the send state, the gauge; the
// library windows are told through LibrariesChanged.
void ClearLibrary(SendContext& ctx);

// The reload directive: empties the library as ClearLibrary does, but of the suspended levels
// drops only those that hold fetched definitions; the files' levels (the file being sent and
// its includes) stay, so a reload in an included file does not end the including file.
void ReloadLibrary(SendContext& ctx);
