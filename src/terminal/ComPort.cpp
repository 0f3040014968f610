/*
 * Sends text over the serial link, pumping events until it has gone or the ticks run out, and
 * gathers and shows what arrives.
 */
#include "terminal/ComPort.h"

ComPort::ComPort(SerialLink& link, EventPump& pump, Dialogs& dialogs, TickTimer& writeTimer)
    : link_(link), pump_(pump), dialogs_(dialogs), writeTimer_(writeTimer) {
    link_.OnRxChar([this] { VaComm1RxChar(); });
    link_.OnTxEmpty([this] { VaComm1TxEmpty(); });
    writeTimer_.OnTick([this] { Timer2Timer(); });
}

void ComPort::writeToCom(const std::string& text) {
    link_.WriteText(text);
    // Zeroed before the timer starts, so an earlier write's ticks don't shorten this wait.
    WriteTicks = 0;
    writeTimer_.SetEnabled(true);
    while (!TxEmpty && WriteTicks < WriteTimeoutTicks)
        pump_.ProcessOnce();
    writeTimer_.SetEnabled(false);
    if (WriteTicks > WriteTimeoutTicks - 1) dialogs_.ShowMessage("Time out writing to com port");
}

void ComPort::VaComm1RxChar() {
    std::string text = link_.ReadText();
    ReceiveBuffer += text;
    if (show) show(text);
    // Empties the whole buffer, newest piece included, once it exceeds the limit; show has already
    // had that text.
    if (ReceiveBuffer.size() > ReceiveLimit) ReceiveBuffer.clear();
}
