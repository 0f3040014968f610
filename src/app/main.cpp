/*
 * Answers the help and version options, then builds the program from the bottom up: the Qt
 * application, the shared workbench with its folders, the services for clock, events, dialogs and
 * serial ports, and last the windows that use them. Control then stays in the event loop, whose
 * result becomes the exit code. The order of the locals matters, since later ones draw on earlier
 * ones and they are destroyed in reverse.
 */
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
#include <QIcon>
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* HelpText =
    R"(Usage: kelpoterm [OPTION]...
A workbench for microcontroller boards that run KP Forth and talk to the host over a serial
port: a terminal for the board's Forth prompt, a line-by-line file send with the board's
ACK/ENQ handshake, a library of Forth files from which words the board does not know are
fetched and sent first, a library browser and a syntax-colouring editor.

The settings files KelpoTED.ini, KelpoTerm.ini and KPwordTypes.txt live in KELPOTERM_HOME
when it is set, else in the program's folder when it is writable or already holds one of
them, else in the per-user folder. The shipped word types are read from share/kelpoterm
beside or above the program's folder until the settings folder has its own copy.

Options:
  --help              show this text
  --version           show the version
Qt's own options, such as -platform NAME or -style NAME, are taken as well.

Environment:
  KELPOTERM_HOME      the folder of the settings files (created when missing)
  KELPOTERM_PORTS     more port list entries, such as "COM99=/dev/pts/4;COM98=/dev/ttyUSB1"
  XDG_CONFIG_HOME     the per-user settings folder is $XDG_CONFIG_HOME/kelpoterm, or
                      ~/.config/kelpoterm when it is not set
)";

} // namespace

int main(int argc, char* argv[]) {
    // Answered before Qt starts, so they work without a display.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(HelpText, stdout);
            return 0;
        }
        if (arg == "--version") {
            std::puts("kelpoterm " KELPO_VERSION);
            return 0;
        }
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName("kelpoterm");
    QApplication::setApplicationVersion(KELPO_VERSION);
    // Ties the windows to the installed desktop entry (Wayland and task bars go by it).
    QGuiApplication::setDesktopFileName("org.kelpoterm.kelpoterm");
    QIcon icon;
    for (const char* size : {"48", "128", "256"})
        icon.addFile(QString(":/icons/org.kelpoterm.kelpoterm-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
    // Closing the last visible window does not end the event loop; it runs until something calls
    // quit or exit explicitly.
    QApplication::setQuitOnLastWindowClosed(false);

    Workbench bench;
    // applicationDirPath needs the application object to exist and gives no trailing separator,
    // which Workbench requires: /opt/kp becomes /opt/kp/.
    bench.programFolder = PathFromQt(QDir::toNativeSeparators(QApplication::applicationDirPath() + "/"));
    bench.settingsFolder = FindSettingsFolder(bench.programFolder);

    QtClock clock;
    QtEventPump pump;
    QtDialogs dialogs;
    QtSerialLink serial(clock, SystemPortList(bench.settingsFolder));
    serial.SetLeaveClaimedPorts(true);
    Services services{clock, pump, dialogs, serial};

    // Declared last so that it is destroyed first: its windows' callbacks hold references to the
    // dialogs and to the workbench's library, flags and word types.
    Program program(bench, services);
    program.Start();
    return QApplication::exec();
}
