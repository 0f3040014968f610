// What the benchmarks share: dialogs that only print, the program on Qt's own services, a raw
// pseudo-terminal, a board that answers every line with ACK, and the bare client that a sender's
// rate is set beside.
#pragma once

#include "app/Program.h"
#include "link/qt/SystemPorts.h"
#include "platform/qt/QtClock.h"
#include "platform/qt/QtEventPump.h"
#include "platform/qt/QtSerialLink.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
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

// A board on a fresh pty, in a child process whose CPU is not the program's: echoes every line,
// then " ok", CR LF and ACK, after delayMs.
struct Answerer {
    pid_t pid = -1;
    int keep = -1;
    std::string slave;

    explicit Answerer(int delayMs) {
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
                    if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
                    std::string reply = line + " ok\r\n\x06";
                    if (write(master, reply.data(), reply.size()) < 0) _exit(1);
                    line.clear();
                }
            }
        }
        close(master);
    }
    ~Answerer() {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        close(keep);
    }
    Answerer(const Answerer&) = delete;
    Answerer& operator=(const Answerer&) = delete;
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
