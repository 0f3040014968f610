// Sending a file: the lines per second of kpsend and of the terminal window's Send Text File
// (engine mode), beside a bare client that does the same handshake, in one run, against a board
// that answers at once and one that takes 1 ms a line; then the peak memory of kpsend sending a
// 100,000-line file.
//   send_file_bench [lines]     (run with QT_QPA_PLATFORM=offscreen or under X)
#include "BenchSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(": w" + std::to_string(i) + " " + std::to_string(i) + " dup + ;");
    return lines;
}

std::string WriteFile(const QTemporaryDir& dir, const std::string& name,
                      const std::vector<std::string>& lines) {
    std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines)
        out << l << "\r\n";
    return path;
}

struct ChildRun {
    double seconds = 0;
    long maxRssKb = 0;
    int status = -1;
};

ChildRun RunKpsend(const std::vector<std::string>& args) {
    std::vector<std::string> all{KPSEND_PATH};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    auto start = std::chrono::steady_clock::now();
    if (posix_spawn(&pid, KPSEND_PATH, &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    ChildRun r;
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    r.maxRssKb = usage.ru_maxrss;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The terminal window's Send Text File in engine mode, its port on the answerer.
double WindowRate(const QTemporaryDir& settings, const std::string& device, const std::string& file,
                  std::size_t lines) {
    setenv("KELPOTERM_PORTS", ("COM99=" + device).c_str(), 1);
    const std::string folder = settings.path().toStdString() + "/";
    BenchProgram p(folder, folder);
    p.term.getSettings();
    p.serial.SetPortNumber(99);
    p.serial.Open();
    p.term.SetCurrentFileName(file);
    QElapsedTimer t;
    t.start();
    p.term.ReSendTextFile1Click();
    double s = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const SendProgress& progress = p.term.sendProgress;
    p.serial.Close();
    if (progress.StatusText() != "Sent" || progress.Sent() != static_cast<std::int32_t>(lines)) {
        std::fprintf(stderr, "window: %s after %d lines: round left out\n", progress.StatusText().c_str(),
                     progress.Sent());
        return 0;
    }
    return static_cast<double>(lines) / s;
}

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 2000;
    QTemporaryDir dir;
    // No automation command, so every rate is that of the lines alone.
    std::ofstream(dir.filePath("KelpoTerm.ini").toStdString()) << "[Transfer]\r\nActiveXfer=0\r\n";
    const std::vector<std::string> lines = Lines(count);
    const std::string file = WriteFile(dir, "rate.fth", lines);
    const std::string one = WriteFile(dir, "one.fth", Lines(1));

    for (int delay : {0, 1}) {
        double bare = 0, kpsend = 0, window = 0;
        for (int round = 0; round < 5; ++round) { // best of five: the machine is shared
            Answerer board(delay);
            bare = std::max(bare, BareClientRate(board.slave, lines));
            // A one-line run first: starting, opening and closing the port (which pauses 300 ms)
            // are the same for every file and do not belong to the rate.
            ChildRun fixed = RunKpsend({"--port", board.slave, "--settings", dir.path().toStdString(), one});
            ChildRun r = RunKpsend({"--port", board.slave, "--settings", dir.path().toStdString(), file});
            if (r.status != 0 || fixed.status != 0)
                std::fprintf(stderr, "kpsend exited %d / %d: round left out\n", fixed.status, r.status);
            else if (std::getenv("SEND_BENCH_VERBOSE"))
                std::fprintf(stderr, "kpsend: one line %.3f s, %d lines %.3f s\n", fixed.seconds, count,
                             r.seconds);
            if (r.status == 0 && fixed.status == 0)
                kpsend = std::max(kpsend, static_cast<double>(count - 1) / (r.seconds - fixed.seconds));
            window = std::max(window, WindowRate(dir, board.slave, file, lines.size()));
        }
        std::printf("board answering %s, %d lines:\n", delay == 0 ? "at once" : "after 1 ms", count);
        std::printf("  bare client          %7.0f lines/s\n", bare);
        std::printf("  kpsend               %7.0f lines/s  (%.0f %% of the bare client)\n", kpsend,
                    kpsend / bare * 100.0);
        std::printf("  window, engine mode  %7.0f lines/s  (%.0f %% of the bare client)\n", window,
                    window / bare * 100.0);
    }

    const std::string big = WriteFile(dir, "big.fth", Lines(100000));
    Answerer board(0);
    ChildRun r = RunKpsend({"--port", board.slave, "--settings", dir.path().toStdString(), big});
    std::printf(
        "kpsend, 100,000 lines to a board answering at once: exit %d, %.1f s (%.0f lines/s, start and\n"
        "  close included), peak memory %.1f MB\n",
        r.status, r.seconds, 100000.0 / r.seconds, static_cast<double>(r.maxRssKb) / 1024.0);
    return 0;
}
