// A board that prints without end: the simulated board counts up and prints every number, with
// no line end (or one every --cr numbers), as fast as the shown, connected terminal window
// takes it. Every few seconds the program's resident memory, its peak, and what the pane holds.
// A flood faster than the pane can take is cut before it reaches the pane (its newest text
// replaces the pane whole); --pause N has the board rest a millisecond every N numbers, so that
// the pane itself fills up to its scrollback.
// Usage: terminal_longline_bench [--seconds S] [--cr N] [--pause N]
// Run it under a real X server (DISPLAY set, QT_QPA_PLATFORM unset): painting is part of it.
#include "BenchSupport.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <poll.h>

extern char** environ;

namespace {

// The value of one "Vm..." line of /proc/self/status, in kB.
long StatusKb(const char* key) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with(key)) return std::strtol(line.c_str() + std::strlen(key) + 1, nullptr, 10);
    return -1;
}

// The simulated board on its own pseudo-terminal; its first line of output names it.
struct Kpboard {
    pid_t pid = -1;
    std::string path;
    Kpboard() {
        int out[2];
        if (pipe(out) != 0) std::exit(1);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string exe = KPBOARD_PATH, flag = "--no-stdin";
        char* argv[] = {exe.data(), flag.data(), nullptr};
        if (posix_spawn(&pid, KPBOARD_PATH, &actions, nullptr, argv, environ) != 0) std::exit(1);
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        for (char c; read(out[0], &c, 1) == 1 && c != '\n';)
            path += c;
        close(out[0]);
    }
    ~Kpboard() {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
};

} // namespace

int main(int argc, char** argv) {
    int seconds = 150, cr = 0, pause = 0;
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string opt = argv[i];
        int v = static_cast<int>(std::strtol(argv[i + 1], nullptr, 10));
        if (opt == "--seconds") seconds = v;
        if (opt == "--cr") cr = v;
        if (opt == "--pause") pause = v;
    }
    Kpboard board;
    if (board.path.empty()) return 1;
    setenv("KELPOTERM_PORTS", ("COM99=" + board.path).c_str(), 1);
    QApplication app(argc, argv);
    QTemporaryDir home;
    const std::string folder = home.path().toStdString() + "/";
    PrepareProgramFolder(folder);
    ShownWindow shown(folder);
    TfrmTerm& term = shown.p.term;
    if (!shown.Ready("COM99")) return 2;
    long received = 0;
    auto show = term.Com().show;
    term.Com().show = [&](const std::string& text) {
        received += static_cast<long>(text.size());
        show(text);
    };
    PrintPlatform();
    std::printf("line ends           %s; %s\n",
                cr > 0 ? ("one every " + std::to_string(cr) + " numbers").c_str() : "none",
                pause > 0 ? ("a 1 ms rest every " + std::to_string(pause) + " numbers").c_str() : "no rest");
    std::printf("at start            VmRSS %ld kB, VmHWM %ld kB\n", StatusKb("VmRSS:"), StatusKb("VmHWM:"));
    std::string body = "1+ dup .";
    if (cr > 0) body += " dup " + std::to_string(cr) + " mod 0= if cr then";
    if (pause > 0) body += " dup " + std::to_string(pause) + " mod 0= if 1 ms then";
    term.Typing().PasteToBoard(QString::fromStdString(": f 0 begin " + body + " again ; f\r"));
    QElapsedTimer t;
    t.start();
    for (int at = 10; at <= seconds; at += 10) {
        RunEventsUntil([&] { return t.elapsed() >= at * 1000; }, seconds * 1000 + 1000);
        QTextDocument* doc = term.mmoTerm->document();
        std::printf("%4d s  received %7.1f MB  VmRSS %7ld kB  VmHWM %7ld kB  pane %8d chars %6d paragraphs\n",
                    at, double(received) / 1e6, StatusKb("VmRSS:"), StatusKb("VmHWM:"), doc->characterCount(),
                    doc->blockCount());
        std::fflush(stdout);
    }
    return 0;
}
