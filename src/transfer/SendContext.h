#pragma once
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"
#include "library/LibraryHost.h"
#include "platform/Clock.h"
#include "platform/RichPane.h"
#include "transfer/SendControl.h"

#include <cstdint>
#include <string>

class ComPort;
class TransferSettings;
struct Library;
struct SendState;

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
