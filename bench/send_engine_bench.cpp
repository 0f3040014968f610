// Send rate and waiting cost of the send engine, through the terminal window over a
// pseudo-terminal, beside a bare client that does the same handshake in the same run.
//   send_engine_bench [lines [slow-lines]]    (run under X with a window manager for the figures)
// A child process plays a board that echoes each line and answers it with ACK, at once or after
// 50 ms; its CPU is not the program's.
#include "BenchSupport.h"
#include "app/Program.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"
#include "transfer/Handshake.h"
#include "transfer/SendEngine.h"
#include "transfer/SendSession.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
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

std::vector<std::string> Definitions(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(": w" + std::to_string(i) + " " + std::to_string(i) + " ;");
    return lines;
}

// Runs the send in the window on the event loop, as the program does, until it is over, with
// the progress bar and status panel following it as they do for a file.
void Send(TfrmTerm& term, const std::vector<std::string>& lines, SendOutcome& outcome) {
    bool done = false;
    const std::string path = "/bench/lines.fth";
    term.Sends().Progress().Start(path, static_cast<std::int32_t>(lines.size()));
    term.Sends().ShowProgress();
    term.Sends().Start(
        [&lines, path](SendContext& ctx, SessionCore& io) -> Task<std::optional<SendResult>> {
            ctx.send.SendLines = lines;
            ctx.send.SendOrigin = LineOrigin{path, 0};
            ctx.send.SendPos = 0;
            ctx.send.SendEnd = static_cast<std::int32_t>(lines.size());
            ctx.send.SendSid = ctx.forth.CurrentSid;
            co_return co_await RunSendEngine(ctx, io);
        },
        [&](const std::optional<SendResult>& r) {
            done = true;
            outcome = r ? r->outcome : SendOutcome::PortLost;
            term.Sends().Progress().Finish(outcome);
            term.Sends().ShowProgress();
            if (r && outcome != SendOutcome::Sent)
                std::fprintf(stderr, "stopped at line %d\n", r->lastLine.line);
        });
    QEventLoop loop;
    while (!done)
        loop.processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const std::vector<std::string> lines = Definitions(count);

    Answerer fast(0), slow(50);
    setenv("KELPOTERM_PORTS", ("COM99=" + fast.slave + ";COM98=" + slow.slave).c_str(), 1);

    QApplication app(argc, argv);
    // Settings of its own, read as at a start: without them the window's lists stand at their
    // built-in entries, and those of the build folder are whatever was last used there.
    QTemporaryDir home;
    const std::string folder = home.path().toStdString() + "/";
    PrepareProgramFolder(folder);
    ShownWindow window(folder);
    TfrmTerm& term = window.p.term;
    QtSerialLink& serial = window.p.serial;
    PrintPlatform();

    // Five rounds each, alternating, as the machine is shared: the best of each, and the median of
    // the rounds' ratios.
    double bare = 0, engine = 0;
    std::vector<double> ratios;
    SendOutcome outcome = SendOutcome::Sent;
    if (!WindowUp(term, serial, "COM99")) return 2;
    // One line first: the program's first write is the only one that waits for the
    // transmitter-empty event, so the measured runs start as every later run does.
    Send(term, {"1 drop"}, outcome);
    for (int round = 0; round < 5; ++round) {
        const double bareRound = BareClientRate(Answerer(0).slave, lines); // a fresh board each round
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
    if (!ConnectWindow(term, serial, "COM98")) return 2;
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
