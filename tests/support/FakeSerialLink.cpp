/*
 * Imitates a port's opening, writing and receiving without a device. Events go through the pump
 * instead of being raised inside the call, so the caller has returned to the event loop before it
 * hears of them.
 */
#include "support/FakeSerialLink.h"

void FakeSerialLink::Open() {
    ++openAttempts;
    if (openError) throw SerialError(*openError);
    if (number == 0) throw SerialError("COM0 does not exist");
    open = true;
    ++openCount;
}

void FakeSerialLink::SetBaudRate(int rate) {
    if (open && rate <= 0) throw SerialError("Invalid baud rate " + std::to_string(rate));
    baud = rate;
}

void FakeSerialLink::WriteText(const std::string& text) {
    if (!open) throw SerialError("Port is not open");
    if (queueLimit && text.size() > *queueLimit) throw SerialError("Output queue full");
    written += text;
    // Posted before onWrite runs, so the transmitter-empty event is queued ahead of an answer that
    // onWrite posts.
    if (txEmptyEvents) pump_.Post([this] { RaiseTxEmpty(); });
    if (onWrite) onWrite(text);
}

void FakeSerialLink::Receive(const std::string& text) {
    // The text joins pending_ only when the pump delivers it; ReadText finds nothing earlier.
    pump_.Post([this, text] {
        pending_ += text;
        RaiseRxChar();
    });
}

SerialLink::Opening FakeSerialLink::OpenStep(bool giveUp) {
    if (!slowConnect) return SerialLink::OpenStep(giveUp);
    if (!connecting) {
        ++openAttempts;
        connecting = true;
        connection.reset();
    }
    if (!connection) {
        if (!giveUp) return Opening::Underway;
        // Giving up ends an unfinished connection with the timedOut text, which is then thrown
        // below like another failure.
        connection = timedOut;
    }
    const std::string error = *connection;
    connecting = false;
    connection.reset();
    if (!error.empty()) throw SerialError(error);
    open = true;
    ++openCount;
    return Opening::Open;
}

void FakeSerialLink::Connection(const std::string& error) {
    if (connecting) connection = error;
    pump_.Post([this] { RaiseOpenProgress(); });
}
