#include "link/ComPort.h"

#include <cerrno>
#include <cstring>

std::string DeviceLostMessage(const std::string& port, const std::string& error) {
    std::string message = port + " went away; the port has been closed.";
    // A pty answers the DTR calls with ENOTTY, and a read that finds the device gone leaves
    // whatever errno held before (EAGAIN from the last empty read, most often).
    const std::string noCause[] = {"",
                                   "Success",
                                   "No error",
                                   "Unknown error",
                                   std::strerror(EAGAIN),
                                   std::strerror(ENOTTY),
                                   "Resource temporarily unavailable",
                                   "Inappropriate ioctl for device"};
    for (const std::string& text : noCause)
        if (error == text) return message;
    return message + " Error: " + error;
}

ComPort::ComPort(SerialLink& link, EventPump& pump, Dialogs& dialogs, TickTimer& writeTimer)
    : link_(link), pump_(pump), dialogs_(dialogs), writeTimer_(writeTimer) {
    link_.OnRxChar([this] { Received(); });
    link_.OnTxEmpty([this] { TransmitterEmpty(); });
    writeTimer_.OnTick([this] { WriteTick(); });
}

void ComPort::writeToCom(const std::string& text) {
    // Nothing written raises no transmitter event to wait for.
    if (text.empty()) return;
    ReceivedBeforeWrite = ReceiveBuffer.size();
    link_.WriteText(text);
    if (sent) sent(text);
    WriteTicks = 0;
    writeTimer_.SetEnabled(true);
    while (!TxEmpty && WriteTicks < WriteTimeoutTicks)
        pump_.ProcessOnce();
    writeTimer_.SetEnabled(false);
    if (WriteTicks > WriteTimeoutTicks - 1) dialogs_.ShowMessage("Time out writing to com port");
}

void ComPort::Received() {
    std::string text = link_.ReadText();
    ReceiveBuffer += text;
    if (show) show(text);
    // The newest text holds the reply being waited for; the oldest goes.
    if (ReceiveBuffer.size() > ReceiveLimit) {
        const std::size_t dropped = ReceiveBuffer.size() - ReceiveLimit;
        ReceiveBuffer.erase(0, dropped);
        ReceivedBeforeWrite = ReceivedBeforeWrite > dropped ? ReceivedBeforeWrite - dropped : 0;
    }
}
