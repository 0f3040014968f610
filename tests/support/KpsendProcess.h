#pragma once
// kpsend run as a child process for end-to-end tests: its exit status, its standard output and
// error, and the bytes a board recorded. Needs KPSEND_PATH from the test's build.
#include "support/FileBytes.h"
#include "support/TempFolder.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

struct SendRun {
    int status = -1; // exit status; -1 when it did not exit by itself (killed, or a signal)
    int signal = 0;  // the signal that ended it, if one did
    std::string out, err;
};

// One kpsend child. Standard output and error land in files of the folder, or standard output
// in a pipe the test reads (and may close) itself.
class KpsendProcess {
public:
    KpsendProcess(const TempFolder& dir, std::vector<std::string> args, bool stdoutToPipe = false)
        : outPath_(dir.Path("stdout")), errPath_(dir.Path("stderr")) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int fds[2] = {-1, -1};
        if (stdoutToPipe && pipe(fds) == 0) {
            pipe_ = fds[0];
            posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
            posix_spawn_file_actions_addclose(&actions, fds[0]);
            posix_spawn_file_actions_addclose(&actions, fds[1]);
        } else {
            posix_spawn_file_actions_addopen(&actions, 1, outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                             0644);
        }
        posix_spawn_file_actions_addopen(&actions, 2, errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        args.insert(args.begin(), KPSEND_PATH);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        // A shell starts it with SIGPIPE at its default, whatever the test process ignores.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
        if (posix_spawn(&pid_, KPSEND_PATH, &actions, &attr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawnattr_destroy(&attr);
        posix_spawn_file_actions_destroy(&actions);
        if (fds[1] >= 0) close(fds[1]);
    }
    ~KpsendProcess() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        ClosePipe();
    }
    KpsendProcess(const KpsendProcess&) = delete;
    KpsendProcess& operator=(const KpsendProcess&) = delete;

    pid_t Pid() const { return pid_; }
    int Stdout() const { return pipe_; }
    void ClosePipe() {
        if (pipe_ >= 0) close(pipe_);
        pipe_ = -1;
    }

    // Waits for the end; `tick` runs every few milliseconds meanwhile with the time passed.
    // Killed after timeoutMs.
    SendRun Wait(int timeoutMs = 30000, const std::function<void(long long)>& tick = {}) {
        SendRun run;
        if (pid_ <= 0) return run;
        const auto start = std::chrono::steady_clock::now();
        int wstatus = 0;
        bool killed = false;
        for (;;) {
            if (waitpid(pid_, &wstatus, WNOHANG) == pid_) break;
            const long long ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                     std::chrono::steady_clock::now() - start)
                                     .count();
            if (tick) tick(ms);
            if (ms > timeoutMs) {
                kill(pid_, SIGKILL);
                waitpid(pid_, &wstatus, 0);
                killed = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        if (!killed && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
        if (!killed && WIFSIGNALED(wstatus)) run.signal = WTERMSIG(wstatus);
        if (pipe_ < 0) run.out = ReadBytes(outPath_);
        run.err = ReadBytes(errPath_);
        return run;
    }

private:
    std::string outPath_, errPath_;
    pid_t pid_ = -1;
    int pipe_ = -1;
};

// Runs kpsend with the arguments to its end. Ctrl+C is sent once `interruptWhen` holds: on a
// busy machine a fixed delay may land before or after the wait it is meant for.
inline SendRun Kpsend(const TempFolder& dir, std::vector<std::string> args, int timeoutMs = 30000,
                      const std::function<bool()>& interruptWhen = {}) {
    KpsendProcess p(dir, std::move(args));
    bool interrupted = false;
    const pid_t pid = p.Pid();
    return p.Wait(timeoutMs, [&](long long) {
        if (!interrupted && interruptWhen && interruptWhen()) {
            kill(pid, SIGINT);
            interrupted = true;
        }
    });
}

// Waits until the board's record holds `text` (the board writes it as bytes arrive).
inline std::string RecordWith(const std::string& path, const std::string& text, int ms = 2000) {
    std::string record;
    for (int i = 0; i < ms / 10; ++i) {
        record = ReadBytes(path);
        if (record.find(text) != std::string::npos) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return record;
}
