#pragma once
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/EventPump.h"
#include "platform/SerialLink.h"

#include <cstdint>
#include <functional>
#include <string>

// The program's side of the serial link: the receive buffer the senders search for the
// target's replies, and writeToCom, the one write operation every sender uses.
class ComPort {
public:
    ComPort(SerialLink& link, EventPump& pump, Dialogs& dialogs, TickTimer& writeTimer);

    // Writes the text unchanged (callers add the CR), then waits for the transmitter as long as
    // no transmitter-empty event has been seen in this run, at most 15 write-timer ticks. An
    // empty text returns at once.
    void writeToCom(const std::string& text);

    // Event handlers of the link and the write timer.
    void Received();
    void TransmitterEmpty() { TxEmpty = true; }
    void WriteTick() { ++WriteTicks; }

    bool IsOpen() const { return link_.IsOpen(); }
    Dialogs& Boxes() { return dialogs_; } // for the senders' message boxes

    // Where received text is shown (the terminal pane).
    std::function<void(const std::string&)> show;
    // Sees every text writeToCom has handed to the link (the session log).
    std::function<void(const std::string&)> sent;

    static constexpr std::size_t ReceiveLimit = 2400;
    static constexpr std::int32_t WriteTimeoutTicks = 15;

    std::string ReceiveBuffer;
    // ReceiveBuffer's length when the last write began. A reply that a fast target sent while
    // the write still waited for the transmitter lies beyond it; the reply wait keeps it.
    std::size_t ReceivedBeforeWrite = 0;
    bool TxEmpty = false;
    std::int32_t WriteTicks = 0;

private:
    SerialLink& link_;
    EventPump& pump_;
    Dialogs& dialogs_;
    TickTimer& writeTimer_;
};
