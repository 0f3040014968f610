#pragma once
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"
#include "library/LibraryHost.h"
#include "platform/Clock.h"
#include "platform/RichPane.h"
#include "transfer/SendControl.h"
#include "transfer/SessionTask.h"

#include <cstdint>
#include <functional>
#include <string>

class ComPort;
class SessionCore;
class TransferSettings;
struct Library;
struct SendContext;
struct SendState;

// Work the program hands a running send to do between two of its lines (a folder load from the
// library list), in steps of its own.
using Interlude = std::function<Task<void>(SendContext&, SessionCore&)>;

// What the transfer engine needs of the program beyond the seams: the terminal window in the
// program, a console in the command-line sender, a fake in tests.
class SendHost : public LibraryHost {
public:
    virtual bool DebugOn() const = 0; // the "&Debug" tick
    virtual void FocusTerminal() = 0; // after a run has ended

    // Progress for the senders' own displays; nothing by default.
    // After line `line` of send.SendLines has been written (SendPos is already past it). The
    // lines of the file being sent are those written at send.StackDepth 0; send.SendOrigin
    // says where they came from.
    virtual void LineSent(const SendState& send, std::int32_t line) {
        (void)send;
        (void)line;
    }
    // The engine is about to look a word up in the library; depth is StackDepth before the push.
    virtual void FetchingWord(const std::string& word, std::int32_t depth) {
        (void)word;
        (void)depth;
    }
    // The next interlude waiting, taken; none by default. The engine runs each before its next
    // line, so that line finds what it loaded.
    virtual Interlude TakeInterlude() { return {}; }
};

// Everything one send works on, handed by reference to the engine's functions.
struct SendContext {
    SendState& send;
    Library& library;
    ComPort& com;
    const TransferSettings& transfer;
    ForthValues& forth;
    const WordTypeTable& wordTypes;
    SendControl& flags;
    Clock& clock;
    SendHost& host;

    // A library load inside this send: a full library text ends the send's load.
    operator LibraryLoad() const;
};
