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

ComPort::ComPort(SerialLink& link, Dialogs& dialogs, TickTimer& writeTimer)
    : link_(link), dialogs_(dialogs), writeTimer_(writeTimer) {
    link_.OnRxChar([this] { Received(); });
    link_.OnTxEmpty([this] { TransmitterEmpty(); });
    writeTimer_.OnTick([this] { WriteTick(); });
}

void ComPort::writeToCom(const std::string& text) {
    // Nothing written raises no transmitter event to wait for.
    if (text.empty()) return;
    link_.WriteText(text);
    if (sent) sent(text);
    if (TxEmpty) return;
    WriteTicks = 0;
    writeTimer_.SetEnabled(true);
}

void ComPort::TransmitterEmpty() {
    TxEmpty = true;
    writeTimer_.SetEnabled(false);
}

void ComPort::WriteTick() {
    if (TxEmpty || ++WriteTicks < WriteTimeoutTicks) return;
    writeTimer_.SetEnabled(false);
    dialogs_.ShowMessage("Time out writing to com port");
}

void ComPort::Received() {
    std::string text = link_.ReadText();
    ReceiveBuffer += text;
    if (show) show(text);
    // The newest text holds the reply being waited for; the oldest goes.
    if (ReceiveBuffer.size() > ReceiveLimit) ReceiveBuffer.erase(0, ReceiveBuffer.size() - ReceiveLimit);
    if (received && !text.empty()) received(text);
}
