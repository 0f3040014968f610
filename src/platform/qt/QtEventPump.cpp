/*
 * Runs one blocking pass of the Qt event loop.
 */
#include "platform/qt/QtEventPump.h"

#include <QCoreApplication>
#include <QEventLoop>

void QtEventPump::ProcessOnce() {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}
