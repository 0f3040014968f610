// Terminal ingest: a writer pours bytes into a pseudo-terminal whose other end the connected
// program reads, as a fast board would. Reports the rate at which text reaches the pane, the
// longest stall of the event loop, peak memory, and the CPU the program uses while connected
// and idle.
//   terminal_ingest_bench [megabytes]     (run with QT_QPA_PLATFORM=offscreen or under X)
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"
#include "terminal/ui/Program.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace {

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct NullDialogs : Dialogs {
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "message: %s\n", text.c_str());
    }
    bool AskYesNo(const std::string&) override { return false; }
};

} // namespace

int main(int argc, char** argv) {
    const long megabytes = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10;
    const long total = megabytes * 1000 * 1000;

    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return 1;
    termios raw{};
    tcgetattr(master, &raw);
    cfmakeraw(&raw);
    tcsetattr(master, TCSANOW, &raw);
    std::string slave = ptsname(master);
    setenv("KELPOTERM_PORTS", ("COM99=" + slave).c_str(), 1);

    QApplication app(argc, argv);
    QTemporaryDir home;
    Workbench bench;
    bench.programFolder = QCoreApplication::applicationDirPath().toStdString() + "/";
    bench.settingsFolder = home.path().toStdString() + "/";
    QtClock clock;
    QtEventPump pump;
    NullDialogs dialogs;
    QtSerialLink serial(clock, bench.settingsFolder);
    Services services{clock, pump, dialogs, serial};
    Program program(bench, services);
    TfrmTerm& term = *program.frmTerm;
    term.show();

    long received = 0, pieces = 0;
    auto show = term.Com().show;
    term.Com().show = [&](const std::string& text) {
        received += static_cast<long>(text.size());
        ++pieces;
        show(text);
    };
    term.cboPort->setCurrentIndex(term.cboPort->findText("COM99"));
    emit term.cboPort->activated(term.cboPort->currentIndex());
    term.cboStopBits->setCurrentIndex(2);
    term.spdConnectClick();
    if (!serial.IsOpen()) return 2;

    // Idle while connected, after the first paint has settled.
    QTimer::singleShot(1000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    QElapsedTimer wall;
    double cpu0 = CpuSeconds();
    wall.start();
    QTimer::singleShot(5000, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();
    double idleCpu = (CpuSeconds() - cpu0) / (static_cast<double>(wall.elapsed()) / 1000.0) * 100.0;

    // Ingest: board-like text, lines of Forth output.
    std::atomic<bool> done{false};
    std::thread writer([&] {
        std::string line = ": sq dup * ;  ok\r\n2 3 + . 5  ok\r\n";
        std::string chunk;
        while (chunk.size() < 4096)
            chunk += line;
        long sent = 0;
        while (sent < total && !done) {
            long n = std::min<long>(static_cast<long>(chunk.size()), total - sent);
            ssize_t w = write(master, chunk.data(), static_cast<std::size_t>(n));
            if (w > 0) sent += w;
        }
    });

    qint64 longestStall = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
        if (received >= total) QCoreApplication::exit(0);
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
    guard.start(120000);
    tick.start();
    cpu0 = CpuSeconds();
    wall.restart();
    int rc = QApplication::exec();
    double seconds = static_cast<double>(wall.elapsed()) / 1000.0;
    double busyCpu = (CpuSeconds() - cpu0) / seconds * 100.0;
    done = true;
    writer.join();

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    std::printf("bytes received      %ld of %ld%s\n", received, total, rc ? " (gave up)" : "");
    std::printf("ingest rate         %.2f MB/s\n", static_cast<double>(received) / 1e6 / seconds);
    std::printf("receive events      %ld (%.0f bytes each)\n", pieces,
                pieces ? double(received) / double(pieces) : 0.0);
    std::printf("longest loop stall  %lld ms\n", static_cast<long long>(longestStall));
    std::printf("pane characters     %d\n", term.mmoTerm->document()->characterCount() - 1);
    std::printf("peak memory         %.1f MB\n", static_cast<double>(u.ru_maxrss) / 1024.0);
    std::printf("CPU while ingesting %.0f %% of a core\n", busyCpu);
    std::printf("CPU connected, idle %.2f %% of a core\n", idleCpu);
    close(master);
    return rc;
}
