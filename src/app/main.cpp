#include "app/Program.h"
#include "link/qt/SystemPorts.h"
#include "platform/SettingsFolder.h"
#include "platform/qt/FileNames.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"

#include <QApplication>
#include <QDir>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelpoterm");
    QApplication::setQuitOnLastWindowClosed(false);

    Workbench bench;
    bench.programFolder = PathFromQt(QDir::toNativeSeparators(QApplication::applicationDirPath() + "/"));
    bench.settingsFolder = FindSettingsFolder(bench.programFolder);

    QtClock clock;
    QtEventPump pump;
    QtDialogs dialogs;
    QtSerialLink serial(clock, SystemPortList(bench.settingsFolder));
    Services services{clock, pump, dialogs, serial};

    Program program(bench, services);
    program.Start();
    return QApplication::exec();
}
