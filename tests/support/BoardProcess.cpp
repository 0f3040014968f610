/*
 * Starts kpboard as a child process with its standard input and output on pipes, and reads its
 * port names from the first lines it prints. The constructor waits for those lines, so a finished
 * object has a board ready to open. pid_ tells whether there is still a child to signal or wait
 * for: every place that reaps it sets pid_ to -1, except the destructor at its very end.
 */
#include "support/BoardProcess.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

#ifndef KPBOARD_PATH
#define KPBOARD_PATH "kpboard"
#endif

BoardProcess::BoardProcess(const std::vector<std::string>& options) {
    // Close-on-exec, so a board started later does not hold this one's pipes open.
    int in[2], out[2];
    if (pipe(in) != 0) throw std::runtime_error("pipe");
    if (pipe(out) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe");
    }
    for (int fd : {in[0], in[1], out[0], out[1]})
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies at 0 and 1 do not inherit close-on-exec, so they stay open in the board while the
    // originals go.
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    for (int fd : {in[0], in[1], out[0], out[1]})
        posix_spawn_file_actions_addclose(&actions, fd);
    std::vector<std::string> args{KPBOARD_PATH};
    args.insert(args.end(), options.begin(), options.end());
    // argv points into the strings of args, so args must not change until the spawn is done.
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int error = posix_spawn(&pid_, KPBOARD_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // Only the board may hold these ends: with out[1] still open here, reading its output would
    // never report the end.
    close(in[0]);
    close(out[1]);
    stdin_ = in[1];
    stdout_ = out[0];
    if (error != 0) {
        pid_ = -1;
        throw std::runtime_error("cannot start " KPBOARD_PATH);
    }
    // The first line of its output names the pseudo-terminal, the second its network port.
    const bool listens = std::find(options.begin(), options.end(), "--listen") != options.end();
    path_ = ReadLine();
    if (listens && !path_.empty()) url_ = ReadLine();
    if (path_.empty() || (listens && url_.empty())) {
        // A constructor that throws gets no destructor call, so the child and both pipes are
        // cleaned up here.
        Kill();
        CloseStdin();
        close(stdout_);
        throw std::runtime_error("kpboard printed no port");
    }
}

std::string BoardProcess::ReadLine() {
    std::string line;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    char c = 0;
    // Polls in slices of 100 ms to notice the deadline. Reading single bytes leaves whatever
    // follows the newline for the next call. A line cut off by the end of output counts as none.
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd p{stdout_, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        if (read(stdout_, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return {};
}

BoardProcess::~BoardProcess() {
    CloseStdin();
    if (stdout_ >= 0) close(stdout_);
    if (pid_ > 0) {
        // A board that ignores SIGTERM for five seconds is killed, so no test leaves one running.
        kill(pid_, SIGTERM);
        if (WaitExit(5000) == -1) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
}

void BoardProcess::CloseStdin() {
    if (stdin_ >= 0) close(stdin_);
    stdin_ = -1;
}

void BoardProcess::Kill() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the child, so it does not remain as a zombie.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

int BoardProcess::WaitExit(int timeoutMs) {
    if (pid_ <= 0) return -1;
    for (int waited = 0; waited <= timeoutMs; waited += 10) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A death by signal is told as shells do: SIGTERM, 15, gives 143.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
}
