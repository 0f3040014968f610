#pragma once
#include "forth/SourceFile.h"

#include <string>

// How a run of the engine ended.
enum class SendOutcome {
    Sent,             // nothing was left to send
    Cancelled,        // Cancel, the library indexer's stop, or the window closing
    TimeOut,          // the target did not answer a line
    WordNotInLibrary, // the target rejected a word the library does not define
    StackFull,        // a 51st definition would have been suspended
    PortLost,         // the port closed under the run; nothing more could be written
    RefusedAgain,     // the target refused a word again after its definition had been sent
    DirectiveFailed,  // a directive failed: an include could not be read, a library did not fit
    FileUnreadable,   // the file to send could not be read when its turn came
    Failed,           // an error inside the send ended it (detail says which)
};

struct SendResult {
    SendOutcome outcome = SendOutcome::Sent;
    LineOrigin lastLine;  // the line given to the target last (file and 0-based line)
    bool anyLine = false; // false when no line was written at all
    std::string word;     // the refused word, for WordNotInLibrary, StackFull and RefusedAgain
    std::string detail;   // DirectiveFailed: which file and why (lastLine is the directive line);
                          // FileUnreadable: why (lastLine.file is the file)
};

// Thrown by a step inside a run (a send directive whose text the board refused or did not
// answer) once it has ended the load: the run stops with this outcome, naming the step's line.
struct SendStop {
    SendOutcome outcome;
    LineOrigin line;
    std::string detail; // the reason of a DirectiveFailed or a Failed
};
