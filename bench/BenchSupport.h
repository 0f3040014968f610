// What the benchmarks share: dialogs that only print, the program on Qt's own services, a raw
// pseudo-terminal, a board that answers every line with ACK, and the bare client that a sender's
// rate is set beside.
#pragma once

#include "app/Program.h"
#include "link/qt/SystemPorts.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

// CPU time this process has used, user and system, in seconds.
inline double CpuSeconds() {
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

// The program as it starts for a user, on Qt's clock, event pump and serial port. Made after the
// QApplication.
struct BenchProgram {
    Workbench bench;
    QtClock clock;
    QtEventPump pump;
    NullDialogs dialogs;
    QtSerialLink serial;
    Services services;
    Program program;
    TfrmTerm& term;

    BenchProgram(const std::string& programFolder, const std::string& settingsFolder)
        : bench(Folders(programFolder, settingsFolder)),
          serial(clock, SystemPortList(bench.settingsFolder)), services{clock, pump, dialogs, serial},
          program(bench, services), term(*program.frmTerm) {}

private:
    static Workbench Folders(const std::string& programFolder, const std::string& settingsFolder) {
        Workbench w;
        w.programFolder = programFolder;
        w.settingsFolder = settingsFolder;
        return w;
    }
};

// No line discipline between the bytes and their reader.
inline void MakeRaw(int fd) {
    termios raw{};
    tcgetattr(fd, &raw);
    cfmakeraw(&raw);
    tcsetattr(fd, TCSANOW, &raw);
}

// The master side of a fresh raw pty; the slave's name goes to `slave`. Without a pty there is
// nothing to measure, so the benchmark ends.
inline int OpenRawPty(std::string& slave) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::exit(1);
    MakeRaw(master);
    slave = ptsname(master);
    return master;
}

// A board on a fresh pty, in a child process whose CPU is not the program's: every line (up to
// its CR) is answered with what `answer` makes of it.
struct PtyBoard {
    pid_t pid = -1;
    int keep = -1;
    std::string slave;

    explicit PtyBoard(std::function<std::string(const std::string& line)> answer) {
        int master = OpenRawPty(slave);
        keep = open(slave.c_str(), O_RDWR | O_NOCTTY); // the pty lives while nobody else has it open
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
                    std::string reply = answer(line);
                    if (write(master, reply.data(), reply.size()) < 0) _exit(1);
                    line.clear();
                }
            }
        }
        close(master);
    }
    ~PtyBoard() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(keep);
    }
    PtyBoard(const PtyBoard&) = delete;
    PtyBoard& operator=(const PtyBoard&) = delete;
};

// Echoes every line, then " ok", CR LF and ACK, after delayMs.
struct Answerer : PtyBoard {
    explicit Answerer(int delayMs)
        : PtyBoard([delayMs](const std::string& line) {
              if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
              return line + " ok\r\n\x06";
          }) {}
};

// Writes a line, waits for the ACK, writes the next: the handshake and nothing else. Lines per
// second, or 0 when the device fails.
inline double BareClientRate(const std::string& device, const std::vector<std::string>& lines) {
    int fd = open(device.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) return 0;
    MakeRaw(fd);
    auto start = std::chrono::steady_clock::now();
    char buf[4096];
    for (const std::string& l : lines) {
        std::string out = l + "\r";
        if (write(fd, out.data(), out.size()) != static_cast<ssize_t>(out.size())) {
            close(fd);
            return 0;
        }
        bool acked = false;
        while (!acked) {
            ssize_t n = read(fd, buf, sizeof buf);
            if (n <= 0) {
                close(fd);
                return 0;
            }
            for (ssize_t i = 0; i < n; ++i)
                acked = acked || buf[i] == '\x06';
        }
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    close(fd);
    return static_cast<double>(lines.size()) / seconds;
}

inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The machine, the build and the window system the figures were taken on.
inline std::string PlatformText() {
    utsname u{};
    uname(&u);
    std::string cpu = "unknown CPU";
    std::ifstream info("/proc/cpuinfo");
    for (std::string line; std::getline(info, line);)
        if (line.starts_with("model name")) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    const char* display = std::getenv("DISPLAY");
    return std::string(u.sysname) + " " + u.release + " " + u.machine + ", " + cpu + ", " +
           std::to_string(std::thread::hardware_concurrency()) + " cores; " + KELPO_BUILD_TYPE +
           " build; Qt " + qVersion() + ", platform \"" + QGuiApplication::platformName().toStdString() +
           "\"" + (display ? std::string(", DISPLAY=") + display : std::string());
}

inline void PrintPlatform() {
    std::printf("platform: %s\n", PlatformText().c_str());
}

// Lets the event loop run until `done` or the time is up; false on time-out. Sleeps while no
// event comes, so that the CPU measured is the program's, not this loop's.
inline bool RunEventsUntil(const std::function<bool()>& done, int ms) {
    bool late = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, [&late] { late = true; });
    limit.start(ms);
    while (!done() && !late)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    return done();
}

// Shows the window as the program does and waits until the window system has put it on screen.
inline bool ShowOnScreen(QWidget& window) {
    window.show();
    return RunEventsUntil([&window] { return window.windowHandle() && window.windowHandle()->isExposed(); },
                          5000);
}

// Picks the port in the window's list and presses the connect button, as a user does.
inline bool ConnectWindow(TfrmTerm& term, SerialLink& serial, const char* port) {
    if (serial.IsOpen()) term.spdConnectClick();
    term.RefreshPors1Click();
    term.cboPort->setCurrentIndex(term.cboPort->findText(port));
    emit term.cboPort->activated(term.cboPort->currentIndex());
    term.cboBaudRate->setCurrentIndex(term.cboBaudRate->findText("115200"));
    emit term.cboBaudRate->activated(term.cboBaudRate->currentIndex());
    term.spdConnectClick();
    return serial.IsOpen();
}

// The window on screen and connected to the port; says so on stderr when it is not.
inline bool WindowUp(TfrmTerm& term, SerialLink& serial, const char* port) {
    if (ShowOnScreen(term) && ConnectWindow(term, serial, port)) return true;
    std::fprintf(stderr, "the window did not come up or connect\n");
    return false;
}

// Runs a window command that starts a send and lets the event loop run until the send is over.
// Wall seconds from the command to the end of the send.
inline double TimeWindowSend(TfrmTerm& term, const std::function<void()>& command) {
    QElapsedTimer t;
    t.start();
    command();
    RunEventsUntil([&term] { return !term.Sends().Running(); }, 600000);
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

// The status panel's text at the end of a window send: "Sent" when it went through.
inline std::string WindowStatus(const TfrmTerm& term) {
    return term.staPanels[1]->text().toStdString();
}

// One run of a program on its own, measured by the small child_usage helper.
struct ChildUsage {
    int status = -1;
    double wall = 0, user = 0, sys = 0;
    long peakKb = 0;
    long floorKb = 0; // the helper's own size: the least peak the kernel can report
    double Cpu() const { return user + sys; }
};

// Starts a program (its path first) with its standard output on a pipe, whose reading end goes
// to `out`; with errFd, its standard error goes there.
inline pid_t SpawnPiped(std::vector<std::string> command, int& out, int errFd = -1) {
    std::vector<char*> argv;
    for (std::string& a : command)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int fds[2];
    if (pipe(fds) != 0) std::exit(1);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    if (errFd >= 0) posix_spawn_file_actions_adddup2(&actions, errFd, 2);
    pid_t pid = -1;
    extern char** environ;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::exit(1);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out = fds[0];
    return pid;
}

// With `err`, the program's standard error is kept there instead of going to ours; a file takes
// it, so that a program telling much there cannot block on a pipe nobody reads yet.
inline ChildUsage RunMeasured(const std::vector<std::string>& command, std::string* err = nullptr) {
    std::vector<std::string> all{CHILD_USAGE_PATH};
    all.insert(all.end(), command.begin(), command.end());
    int out = -1;
    std::FILE* errFile = err ? std::tmpfile() : nullptr;
    if (err && !errFile) std::exit(1);
    const pid_t pid = SpawnPiped(all, out, errFile ? fileno(errFile) : -1);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out, buf, sizeof buf)) > 0;)
        text.append(buf, static_cast<std::size_t>(n));
    close(out);
    waitpid(pid, nullptr, 0);
    if (errFile) {
        std::rewind(errFile);
        err->clear();
        for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, errFile)) > 0;)
            err->append(buf, n);
        std::fclose(errFile);
    }
    ChildUsage u;
    std::istringstream(text) >> u.status >> u.wall >> u.user >> u.sys >> u.peakKb >> u.floorKb;
    return u;
}

// Writes lines with CR LF ends; the path.
inline std::string WriteLines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path, std::ios::binary);
    for (const std::string& l : lines)
        out << l << "\r\n";
    return path;
}

// A program and settings folder as the program ships it: the word-types file beside it and no
// automation command, so that a send's time is that of its lines.
inline void PrepareProgramFolder(const std::string& folder) {
    std::ifstream types(std::string(KELPO_SOURCE_DIR) + "/data/KPwordTypes.txt", std::ios::binary);
    std::ofstream(folder + "KPwordTypes.txt", std::ios::binary) << types.rdbuf();
    std::ofstream(folder + "KelpoTerm.ini", std::ios::binary) << "[Transfer]\r\nActiveXfer=0\r\n";
}

// The program with its terminal window on screen and the word-types file beside it.
struct ShownWindow {
    BenchProgram p;
    explicit ShownWindow(const std::string& folder) : p(folder, folder) { p.program.Start(); }
    bool Ready(const char* port) { return WindowUp(p.term, p.serial, port); }
    // Re-Send of `file`; wall seconds, or 0 when the send did not end as sent.
    double ReSend(const std::string& file) {
        p.term.SetCurrentFileName(file);
        double s = TimeWindowSend(p.term, [this] { p.term.ReSendTextFile1Click(); });
        if (WindowStatus(p.term) != "Sent") {
            std::fprintf(stderr, "window: \"%s\": round left out\n", WindowStatus(p.term).c_str());
            return 0;
        }
        return s;
    }
};

// The program in a settings folder of its own, made as the program ships it, its terminal
// window shown.
struct ShownInOwnFolder {
    QTemporaryDir home;
    ShownWindow shown{Prepared(home)};

private:
    static std::string Prepared(const QTemporaryDir& dir) {
        const std::string folder = dir.path().toStdString() + "/";
        PrepareProgramFolder(folder);
        return folder;
    }
};
