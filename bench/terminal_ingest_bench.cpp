// Terminal ingest: a board-like writer in a separate process talks into a pseudo-terminal whose
// other end the connected program reads. The program's own CPU is measured apart from the
// writer's, in these phases:
//   idle     connected, nothing arriving: CPU and every timer event delivered, by receiver
//   lines    a 115200-baud board: one write per line, at a given byte rate
//   nobreaks the same rate, one write per piece, no line end ever
//   echo     typed keys echoed by the writer: key to wire, and key to the echo painted on screen,
//            once with a quiet board and once while it sends lines
//   bulk     as fast as the writer can pour: the rate until the pane has shown all of it and
//            painted, the time until the last byte was received, longest event-loop stall
//   prefill  before the talking phases, this many lines poured into the pane, so that they run
//            with a full scrollback that trims as it goes
//   find     after the prefill, the find bar opened and the text typed into it key by key, then
//            taken back and typed again, and Enter pressed: from each key to the pane painted.
//            The bar then stays open with the text for the phases that follow
// Usage: terminal_ingest_bench [--idle S] [--paced S] [--rate BYTES_PER_S] [--bulk MB] [--size WxH]
//                              [--prefill LINES] [--find TEXT]
// Run it under a real X server (DISPLAY set, QT_QPA_PLATFORM unset) for figures that include
// painting; the offscreen platform is reported as such.
#include "BenchSupport.h"
#include "app/Program.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtDialogs.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"
#include "terminal/ui/TermFindBar.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMap>
#include <QPlainTextEdit>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

std::int64_t NowNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

void WriteAll(int fd, const char* data, std::size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, data, n);
        if (w < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return;
        }
        data += w;
        n -= static_cast<std::size_t>(w);
    }
}

// ---- the writer process ----------------------------------------------------------------------
// Commands, one a line: "bulk BYTES", "paced RATE SECONDS BREAKS", "echo ON". Each paced or bulk
// command is answered with "done"; every echoed key with "key NANOSECONDS".
[[noreturn]] void Writer(int master, int commands, int replies) {
    const std::string line = "2 3 + . 5  ok\r\n"; // one board answer, one write
    const std::string piece = "1 2 3 4 5 6 7 8 "; // the same rate with no line end ever
    bool echo = false;
    std::int64_t pacedUntil = 0, nextWrite = 0, interval = 0;
    bool breaks = true;
    std::string pending;
    auto reply = [&](const std::string& text) { WriteAll(replies, text.data(), text.size()); };
    for (;;) {
        std::int64_t now = NowNs();
        int timeout = -1;
        if (pacedUntil) {
            if (now >= pacedUntil) {
                pacedUntil = 0;
                reply("done\n");
                continue;
            }
            if (now >= nextWrite) {
                const std::string& w = breaks ? line : piece;
                WriteAll(master, w.data(), w.size());
                nextWrite += interval;
                continue;
            }
            timeout = static_cast<int>((nextWrite - now) / 1000000);
        }
        pollfd fds[2] = {{commands, POLLIN, 0}, {master, static_cast<short>(echo ? POLLIN : 0), 0}};
        if (timeout == 0) {
            // Sub-millisecond waits: sleep them out rather than spin.
            timespec ts{0, static_cast<long>(nextWrite - now)};
            nanosleep(&ts, nullptr);
            timeout = 0;
        }
        if (poll(fds, 2, timeout) < 0 && errno != EINTR) _exit(1);
        if (fds[1].revents & POLLIN) {
            char buf[256];
            ssize_t n = read(master, buf, sizeof buf);
            if (n > 0) {
                std::int64_t at = NowNs();
                WriteAll(master, buf, static_cast<std::size_t>(n));
                for (ssize_t i = 0; i < n; ++i)
                    reply("key " + std::to_string(at) + "\n");
            }
        }
        if (fds[0].revents & (POLLIN | POLLHUP)) {
            char c;
            ssize_t n = read(commands, &c, 1);
            if (n <= 0) _exit(0);
            if (c != '\n') {
                pending += c;
                continue;
            }
            char word[16] = {};
            long a = 0, b = 0, d = 0;
            std::sscanf(pending.c_str(), "%15s %ld %ld %ld", word, &a, &b, &d);
            pending.clear();
            if (!std::strcmp(word, "bulk")) {
                std::string chunk;
                while (chunk.size() < 4096)
                    chunk += ": sq dup * ;  ok\r\n2 3 + . 5  ok\r\n";
                for (long sent = 0; sent < a;) {
                    std::size_t n2 = static_cast<std::size_t>(std::min<long>(long(chunk.size()), a - sent));
                    WriteAll(master, chunk.data(), n2);
                    sent += static_cast<long>(n2);
                }
                reply("done\n");
            } else if (!std::strcmp(word, "paced")) {
                breaks = d != 0;
                std::size_t size = (breaks ? line : piece).size();
                interval =
                    static_cast<std::int64_t>(1e9 * static_cast<double>(size) / static_cast<double>(a));
                nextWrite = NowNs();
                pacedUntil = nextWrite + static_cast<std::int64_t>(b) * 1000000000;
            } else if (!std::strcmp(word, "echo")) {
                echo = a != 0;
            }
        }
    }
}

// ---- the program's side -----------------------------------------------------------------------

// Runs `onPaint` at each paint of what it watches.
struct PaintWatch : QObject {
    std::function<void()> onPaint;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint && onPaint) onPaint();
        return false;
    }
};

// Counts the timer events Qt delivers, by the class of their receiver.
struct TimerCounter : QObject {
    QMap<QString, int> counts;
    bool on = false;
    bool eventFilter(QObject* o, QEvent* e) override {
        if (on && e->type() == QEvent::Timer && o->objectName() != "bench") {
            QString name = o->metaObject()->className();
            if (name == "QPlainTextEditControl") name = "caret blink (QPlainTextEditControl)";
            ++counts[name];
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv) {
    int idleSeconds = 30, pacedSeconds = 20;
    int width = 0, height = 0; // the terminal window's, when given
    long rate = 11500, bulkMegabytes = 10, prefillLines = 0;
    std::string findText;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        long v = std::strtol(argv[i + 1], nullptr, 10);
        if (opt == "--idle") idleSeconds = static_cast<int>(v);
        if (opt == "--paced") pacedSeconds = static_cast<int>(v);
        if (opt == "--rate") rate = v;
        if (opt == "--bulk") bulkMegabytes = v;
        if (opt == "--prefill") prefillLines = v;
        if (opt == "--find") findText = argv[i + 1];
        if (opt == "--size") std::sscanf(argv[i + 1], "%dx%d", &width, &height);
    }

    std::string slave;
    int master = OpenRawPty(slave);

    // The writer is forked before Qt starts any thread, and its CPU is not the program's.
    int toWriter[2], fromWriter[2];
    if (pipe(toWriter) != 0 || pipe(fromWriter) != 0) return 1;
    pid_t writer = fork();
    if (writer < 0) return 1;
    if (writer == 0) {
        close(toWriter[1]);
        close(fromWriter[0]);
        Writer(master, toWriter[0], fromWriter[1]);
    }
    close(toWriter[0]);
    close(fromWriter[1]);
    close(master);
    auto command = [&](const std::string& text) { WriteAll(toWriter[1], text.data(), text.size()); };

    setenv("KELPOTERM_PORTS", ("COM99=" + slave).c_str(), 1);
    QApplication app(argc, argv);
    QTemporaryDir home;
    BenchProgram program(QCoreApplication::applicationDirPath().toStdString() + "/",
                         home.path().toStdString() + "/");
    TfrmTerm& term = program.term;
    QtSerialLink& serial = program.serial;
    if (width > 0 && height > 0) term.resize(width, height);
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

    // The writer's replies: "done" ends a phase; "key" lines time keys on the wire.
    std::string replyText;
    bool phaseDone = false;
    QEventLoop* phaseLoop = nullptr;
    std::vector<std::int64_t> keysOnWire;
    QSocketNotifier replies(fromWriter[0], QSocketNotifier::Read);
    QObject::connect(&replies, &QSocketNotifier::activated, [&] {
        char buf[512];
        ssize_t n = read(fromWriter[0], buf, sizeof buf);
        if (n <= 0) return;
        replyText.append(buf, static_cast<std::size_t>(n));
        for (std::size_t nl; (nl = replyText.find('\n')) != std::string::npos; replyText.erase(0, nl + 1)) {
            std::string r = replyText.substr(0, nl);
            if (r == "done") {
                phaseDone = true;
                if (phaseLoop) phaseLoop->quit();
            } else if (r.rfind("key ", 0) == 0) {
                keysOnWire.push_back(std::strtoll(r.c_str() + 4, nullptr, 10));
            }
        }
    });
    auto runFor = [](int ms) {
        QEventLoop loop;
        QTimer t;
        t.setObjectName("bench"); // left out of the timer count
        t.setSingleShot(true);
        QObject::connect(&t, &QTimer::timeout, &loop, &QEventLoop::quit);
        t.start(ms);
        loop.exec();
    };
    // Until the writer says its phase is over; phaseDone is cleared when the phase is started.
    auto runPhase = [&] {
        QEventLoop loop;
        phaseLoop = &loop;
        if (!phaseDone) loop.exec();
        phaseLoop = nullptr;
    };

    std::printf("platform            %s\n", PlatformText().c_str());
    std::printf("pane                %d x %d pixels, font %s\n", term.mmoTerm->viewport()->width(),
                term.mmoTerm->viewport()->height(), term.mmoTerm->font().family().toStdString().c_str());

    // Idle, connected, after the first paint has settled.
    runFor(1000);
    TimerCounter timers;
    app.installEventFilter(&timers);
    timers.on = true;
    double cpu0 = CpuSeconds();
    std::int64_t t0 = NowNs();
    runFor(idleSeconds * 1000);
    double idleCpu = (CpuSeconds() - cpu0) / (double(NowNs() - t0) / 1e9) * 100.0;
    timers.on = false;
    std::printf("idle, connected     %.2f %% of a core over %d s; timer events:", idleCpu, idleSeconds);
    if (timers.counts.isEmpty()) std::printf(" none");
    for (auto it = timers.counts.begin(); it != timers.counts.end(); ++it)
        std::printf(" %s %d;", it.key().toStdString().c_str(), it.value());
    std::printf("\n");

    // A pane already holding its scrollback: every line from here on makes the oldest go.
    if (prefillLines > 0) {
        const long bytes = prefillLines * 33 / 2; // the bulk text: 33 bytes a pair of lines
        const long before = received;
        phaseDone = false;
        command("bulk " + std::to_string(bytes) + "\n");
        while (received - before < bytes)
            runFor(50);
        // Until the pane has shown what came.
        for (int lines = -1; lines != term.mmoTerm->document()->blockCount();) {
            lines = term.mmoTerm->document()->blockCount();
            runFor(300);
        }
        std::printf("prefill             %ld lines; pane holds %d lines\n", prefillLines,
                    term.mmoTerm->document()->blockCount());
    }

    // Keys in the find bar, each from its event to the paint of the pane that follows.
    if (!findText.empty()) {
        PaintWatch paint;
        bool seen = false;
        paint.onPaint = [&seen] { seen = true; };
        term.mmoTerm->viewport()->installEventFilter(&paint);
        term.findBar->Open();
        QLineEdit* field = term.findBar->txtFind;
        std::vector<double> typed, next;
        int unpainted = 0;
        auto press = [&](int key, const QString& text, std::vector<double>& into) {
            seen = false;
            const std::int64_t at = NowNs();
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
            QCoreApplication::sendEvent(field, &down);
            const std::int64_t handled = NowNs();
            QElapsedTimer waited;
            waited.start();
            while (!seen && waited.elapsed() < 1000)
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
            // A key that changes nothing on screen (no match to go to) is timed until handled.
            unpainted += !seen;
            into.push_back(double((seen ? NowNs() : handled) - at) / 1e6);
            runFor(100);
        };
        for (int round = 0; round < 3; ++round) {
            for (char c : findText)
                press(c, QString(QChar(c)), typed);
            if (round < 2)
                for (std::size_t i = 0; i < findText.size(); ++i)
                    press(Qt::Key_Backspace, QString(), typed);
        }
        for (int i = 0; i < 10; ++i)
            press(Qt::Key_Return, QString(), next);
        term.mmoTerm->viewport()->removeEventFilter(&paint);
        runFor(500);
        std::printf("find bar keys       typed median %.1f ms max %.1f ms; Enter median %.1f ms max %.1f ms; "
                    "%s%s\n",
                    Median(typed), *std::max_element(typed.begin(), typed.end()), Median(next),
                    *std::max_element(next.begin(), next.end()),
                    term.findBar->lblMatches->text().toStdString().c_str(),
                    unpainted ? (", " + std::to_string(unpainted) + " keys changed nothing on screen").c_str()
                              : "");
    }

    // A talking board, with and without line ends.
    for (int breaks : {1, 0}) {
        if (pacedSeconds <= 0) break;
        long before = received, piecesBefore = pieces;
        phaseDone = false;
        command("paced " + std::to_string(rate) + " " + std::to_string(pacedSeconds) + " " +
                std::to_string(breaks) + "\n");
        cpu0 = CpuSeconds();
        t0 = NowNs();
        runPhase();
        double seconds = double(NowNs() - t0) / 1e9;
        double cpu = (CpuSeconds() - cpu0) / seconds * 100.0;
        runFor(200); // what is still on its way
        std::printf("%-19s %.1f %% of a core at %.1f KB/s, %ld receive events, %d s; pane %d lines\n",
                    breaks ? "one write a line" : "no line breaks", cpu,
                    double(received - before) / seconds / 1000.0, pieces - piecesBefore, pacedSeconds,
                    term.mmoTerm->document()->blockCount());
    }

    // Key echo: from the key event to the wire, and to the echo painted in the pane.
    command("echo 1\n");
    struct Sample {
        std::int64_t sent = 0, painted = 0;
        QChar key;
    };
    std::vector<Sample> samples;
    Sample* waiting = nullptr;
    PaintWatch watch;
    watch.onPaint = [&] {
        if (!waiting) return;
        // The painting that follows the echo's arrival in the pane.
        // The end of the pane only: the whole text of a full scrollback would cost more than
        // what is being measured.
        QString tail;
        QTextBlock b = term.mmoTerm->document()->lastBlock();
        for (int i = 0; i < 8 && b.isValid(); ++i, b = b.previous())
            tail += b.text();
        if (tail.contains(waiting->key)) {
            waiting->painted = NowNs();
            waiting = nullptr;
        }
    };
    term.mmoTerm->viewport()->installEventFilter(&watch);
    for (int talking : {0, 1}) {
        if (pacedSeconds <= 0) break;
        samples.assign(25, {});
        keysOnWire.clear();
        phaseDone = false;
        if (talking)
            command("paced " + std::to_string(rate) + " 8 1\n");
        else
            runFor(300);
        for (int i = 0; i < 25; ++i) {
            Sample& s = samples[static_cast<std::size_t>(i)];
            s.key = QChar('A' + i);
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A + i, Qt::ShiftModifier, QString(s.key));
            waiting = &s;
            s.sent = NowNs();
            QCoreApplication::sendEvent(term.mmoTerm, &press);
            runFor(150 + (i * 37) % 100); // not in step with the pane's updates
        }
        waiting = nullptr;
        if (talking) runPhase();
        std::vector<double> wire, screen;
        int missed = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            if (i < keysOnWire.size()) wire.push_back(double(keysOnWire[i] - samples[i].sent) / 1e6);
            if (samples[i].painted)
                screen.push_back(double(samples[i].painted - samples[i].sent) / 1e6);
            else
                ++missed;
        }
        std::printf(
            "key echo, %-9s wire median %.2f ms max %.2f ms; on screen median %.1f ms max %.1f ms%s\n",
            talking ? "talking" : "quiet", Median(wire),
            wire.empty() ? 0.0 : *std::max_element(wire.begin(), wire.end()), Median(screen),
            screen.empty() ? 0.0 : *std::max_element(screen.begin(), screen.end()),
            missed ? (" (" + std::to_string(missed) + " not seen)").c_str() : "");
    }
    command("echo 0\n");
    term.mmoTerm->viewport()->removeEventFilter(&watch);
    runFor(300);

    // Bulk: as fast as the writer can pour, until the pane has shown the last of it: what comes
    // faster than the pane shows waits for it, and the user sees the end only when it is painted.
    const long total = bulkMegabytes * 1000 * 1000;
    long before = received;
    qint64 longestStall = 0;
    std::int64_t allReceived = 0, allShown = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QEventLoop bulkLoop;
    PaintWatch shownPaint;
    shownPaint.onPaint = [&] {
        if (allShown) bulkLoop.exit(0);
    };
    term.mmoTerm->viewport()->installEventFilter(&shownPaint);
    QTimer tick;
    tick.setInterval(5);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, sinceTick.restart());
        if (!allReceived && received - before >= total) allReceived = NowNs();
        if (allReceived && !allShown && !term.TermWaiting()) {
            allShown = NowNs();
            term.mmoTerm->viewport()->update(); // painted now, whether or not the last update was
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] { bulkLoop.exit(1); });
    guard.start(120000);
    phaseDone = false;
    command("bulk " + std::to_string(total) + "\n");
    tick.start();
    cpu0 = CpuSeconds();
    t0 = NowNs();
    int rc = bulkLoop.exec();
    double seconds = double(NowNs() - t0) / 1e9;
    double busyCpu = (CpuSeconds() - cpu0) / seconds * 100.0;
    const double receivedSeconds = allReceived ? double(allReceived - t0) / 1e9 : seconds;
    tick.stop();
    term.mmoTerm->viewport()->removeEventFilter(&shownPaint);
    runFor(100);

    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // The rate depends on how soon the writer is scheduled again on a busy machine; the bytes per
    // second of the program's own CPU vary less from run to run.
    std::printf("bulk                %ld of %ld bytes%s shown at %.2f MB/s (all received after %.2f s, shown "
                "and painted "
                "after %.2f s), %.0f %% of a core (%.1f MB per CPU second), longest loop stall %lld ms\n",
                received - before, total, rc ? " (gave up)" : "", double(received - before) / 1e6 / seconds,
                receivedSeconds, seconds, busyCpu,
                double(received - before) / 1e6 / (seconds * busyCpu / 100.0),
                static_cast<long long>(longestStall));
    std::printf("pane characters     %d\n", term.mmoTerm->document()->characterCount() - 1);
    std::printf("peak memory         %.1f MB\n", static_cast<double>(u.ru_maxrss) / 1024.0);

    close(toWriter[1]);
    kill(writer, SIGTERM);
    waitpid(writer, nullptr, 0);
    return rc;
}
