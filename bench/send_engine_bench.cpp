// Send rate and waiting cost of the send engine, through the terminal window over a
// pseudo-terminal, beside a bare client that does the same handshake in the same run.
//   send_engine_bench [lines [slow-lines]]    (run with QT_QPA_PLATFORM=offscreen or under X)
// A child process plays a board that echoes each line and answers it with ACK, at once or after
// 50 ms; its CPU is not the program's.
#include "platform/qt/QtClock.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"
#include "terminal/ui/Program.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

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

// A board on a fresh pty: echoes every line, then " ok", CR LF and ACK, after delayMs.
struct Answerer {
    pid_t pid = -1;
    std::string slave;

    explicit Answerer(int delayMs) {
        int master = posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::exit(1);
        termios raw{};
        tcgetattr(master, &raw);
        cfmakeraw(&raw);
        tcsetattr(master, TCSANOW, &raw);
        slave = ptsname(master);
        // Held open so that the pty lives while nobody has the slave side open.
        int keep = open(slave.c_str(), O_RDWR | O_NOCTTY);
        pid = fork();
        if (pid == 0) {
            std::string line;
            char buf[4096];
            for (;;) {
                ssize_t n = read(master, buf, sizeof buf);
                if (n <= 0) {
                    if (n < 0 && errno == EIO) {
                        usleep(1000);
                        continue;
                    }
                    _exit(0);
                }
                for (ssize_t i = 0; i < n; ++i) {
                    if (buf[i] != '\r') {
                        line += buf[i];
                        continue;
                    }
                    if (delayMs > 0) usleep(static_cast<useconds_t>(delayMs) * 1000);
                    std::string answer = line + " ok\r\n\x06";
                    if (write(master, answer.data(), answer.size()) < 0) _exit(1);
                    line.clear();
                }
            }
        }
        close(master);
        (void)keep;
    }
    ~Answerer() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

std::vector<std::string> Definitions(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(": w" + std::to_string(i) + " " + std::to_string(i) + " ;");
    return lines;
}

// Write a line, wait for the ACK, write the next: the least a sender can do.
double BareClientRate(const std::vector<std::string>& lines) {
    Answerer board(0);
    int fd = open(board.slave.c_str(), O_RDWR | O_NOCTTY);
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
    QElapsedTimer wall;
    wall.start();
    char buf[4096];
    for (const std::string& l : lines) {
        std::string out = l + "\r";
        if (write(fd, out.data(), out.size()) < 0) return 0;
        bool acked = false;
        while (!acked) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) return 0;
            acked = std::find(buf, buf + n, '\x06') != buf + n;
        }
    }
    double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
    close(fd);
    return static_cast<double>(lines.size()) / seconds;
}

bool Connect(TfrmTerm& term, QtSerialLink& serial, const char* port) {
    if (serial.IsOpen()) term.spdConnectClick();
    term.cboPort->setCurrentIndex(term.cboPort->findText(port));
    emit term.cboPort->activated(term.cboPort->currentIndex());
    term.cboBaudRate->setCurrentIndex(term.cboBaudRate->findText("115200"));
    emit term.cboBaudRate->activated(term.cboBaudRate->currentIndex());
    term.spdConnectClick();
    return serial.IsOpen();
}

void Send(TfrmTerm& term, const std::vector<std::string>& lines, SendOutcome& outcome) {
    term.RunSend([&](SendContext& ctx) {
        ctx.send.SendLines = lines;
        ctx.send.SendPos = 0;
        ctx.send.SendEnd = static_cast<std::int32_t>(lines.size());
        ctx.send.SendSid = ctx.forth.CurrentSid;
        SendResult r = RunSendEngine(ctx);
        outcome = r.outcome;
        if (outcome != SendOutcome::Sent)
            std::fprintf(stderr, "stopped at line %d, buffer [%s]\n", r.lastLine.line,
                         ctx.com.ReceiveBuffer.c_str());
    });
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const std::vector<std::string> lines = Definitions(count);

    Answerer fast(0), slow(50);
    setenv("KELPOTERM_PORTS", ("COM99=" + fast.slave + ";COM98=" + slow.slave).c_str(), 1);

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
    QTimer::singleShot(300, &app, [] { QCoreApplication::exit(0); });
    QApplication::exec();

    // Five rounds each, alternating, as the machine is shared: the best of each, and the median of
    // the rounds' ratios.
    double bare = 0, engine = 0;
    std::vector<double> ratios;
    SendOutcome outcome = SendOutcome::Sent;
    if (!Connect(term, serial, "COM99")) return 2;
    // One line first: the program's first write is the only one that waits for the
    // transmitter-empty event, so the measured runs start as every later run does.
    Send(term, {"1 drop"}, outcome);
    for (int round = 0; round < 5; ++round) {
        const double bareRound = BareClientRate(lines);
        bare = std::max(bare, bareRound);
        QElapsedTimer wall;
        wall.start();
        Send(term, lines, outcome);
        double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        if (outcome != SendOutcome::Sent) {
            std::fprintf(stderr, "engine run %d ended early (%d)\n", round, static_cast<int>(outcome));
            return 3;
        }
        engine = std::max(engine, static_cast<double>(count) / seconds);
        ratios.push_back(static_cast<double>(count) / seconds / bareRound);
    }

    // Waiting: a board that answers each line after 50 ms; once as the program runs, once with
    // the terminal pane's display of the replies left out, to tell the engine's share.
    if (!Connect(term, serial, "COM98")) return 2;
    const int slowCount = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const std::vector<std::string> few = Definitions(slowCount);
    double waitSeconds = 0, waitCpu[2] = {0, 0};
    const auto show = term.Com().show;
    for (int pass = 0; pass < 2; ++pass) {
        term.Com().show = pass == 0 ? show : [](const std::string&) {};
        QElapsedTimer wall;
        wall.start();
        double cpu0 = CpuSeconds();
        Send(term, few, outcome);
        waitSeconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        waitCpu[pass] = (CpuSeconds() - cpu0) / waitSeconds * 100.0;
    }
    term.Com().show = show;

    std::printf("lines per run           %d\n", count);
    std::printf("bare client             %.0f lines/s\n", bare);
    std::sort(ratios.begin(), ratios.end());
    std::printf(
        "engine (terminal)       %.0f lines/s  (%.0f %% of the bare client; median of rounds %.0f %%)\n",
        engine, engine / bare * 100.0, ratios[ratios.size() / 2] * 100.0);
    std::printf(
        "50 ms board: %zu lines in %.2f s, CPU %.2f %% of a core (%.2f %% without the pane's display)\n",
        few.size(), waitSeconds, waitCpu[0], waitCpu[1]);
    if (serial.IsOpen()) term.spdConnectClick();
    return outcome == SendOutcome::Sent ? 0 : 3;
}
