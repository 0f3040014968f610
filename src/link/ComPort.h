#pragma once
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/SerialLink.h"

#include <cstdint>
#include <functional>
#include <string>

// The program's side of the serial link: writeToCom, the one write operation every sender uses,
// what has been received, and who is told of it.
class ComPort {
public:
    ComPort(SerialLink& link, Dialogs& dialogs, TickTimer& writeTimer);

    // Writes the text unchanged (callers add the CR) and returns. Until the first
    // transmitter-empty event of the run, the write timer watches: 15 ticks without one tell the
    // user "Time out writing to com port". An empty text writes nothing.
    void writeToCom(const std::string& text);

    // Event handlers of the link and the write timer.
    void Received();
    void TransmitterEmpty();
    void WriteTick();

    bool IsOpen() const { return link_.IsOpen(); }
    Dialogs& Boxes() { return dialogs_; } // for the senders' message boxes

    // Where received text is shown (the terminal pane).
    std::function<void(const std::string&)> show;
    // Who else wants it: the send running on this port.
    std::function<void(const std::string&)> received;
    // Sees every text writeToCom has handed to the link (the session log).
    std::function<void(const std::string&)> sent;

    static constexpr std::size_t ReceiveLimit = 2400;
    static constexpr std::int32_t WriteTimeoutTicks = 15;

    std::string ReceiveBuffer;
    bool TxEmpty = false;
    std::int32_t WriteTicks = 0;

private:
    SerialLink& link_;
    Dialogs& dialogs_;
    TickTimer& writeTimer_;
};
