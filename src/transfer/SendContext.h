#pragma once
#include "editor/WordTypes.h"
#include "platform/Clock.h"
#include "platform/EventPump.h"
#include "platform/RichPane.h"
#include "terminal/SharedValues.h"

#include <cstdint>
#include <string>

class ComPort;
class TransferSettings;
struct Library;
struct SendState;

// What the transfer engine needs of the program beyond the seams: the terminal window in the
// program, a console in the command-line sender, a fake in tests.
class SendHost {
public:
    virtual ~SendHost() = default;
    virtual RichPane& Messages() = 0;                 // the message pane
    virtual std::string CurrentFileName() const = 0;  // relative paths resolve against its folder
    virtual bool DebugOn() const = 0;                 // the "&Debug" tick
    virtual void SetLibraryGauge(std::int32_t count) = 0;
    virtual void FocusTerminal() = 0;                 // after a run has ended
    virtual void SetReplyTimer(bool on) = 0;          // Timer1, which counts flags.ReplyTicks
    virtual void LibrariesChanged() = 0;              // LoadedLibraries changed (library list pane)
};

// Everything one send works on, handed by reference to the engine's functions.
struct SendContext {
    SendState& send;
    Library& library;
    ComPort& com;
    const TransferSettings& transfer;
    ForthValues& forth;
    const WordTypeTable& wordTypes;
    TerminalFlags& flags;
    Clock& clock;
    EventPump& pump;
    SendHost& host;
};
