/*
 * Fans one send out to several boards by running the program again as a child process per port and
 * merging their output. SendToEachBoard fills free job slots through Start, then sits in a poll
 * loop that feeds what the pipes deliver to PassOn and reaps each run whose two pipes have closed,
 * which frees its slot. Ports move as indexes from the waiting queue to the running list, while
 * the Run records stay in place and hold the state between rounds.
 */
#include "kpsend/ManyBoards.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <deque>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

std::vector<std::string> OneBoardArguments(const std::vector<std::string>& args, const std::string& port) {
    std::vector<std::string> out;
    bool optionsDone = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // The "--" itself is kept, and after it even an argument spelled "--port" is passed
        // through. So --jobs 2 a.f --port=COM3 for port COM4 becomes --port COM4 a.f.
        if (!optionsDone && a == "--") optionsDone = true;
        if (!optionsDone && (a == "--port" || a == "--jobs")) {
            ++i; // and its value
            continue;
        }
        if (!optionsDone && (a.starts_with("--port=") || a.starts_with("--jobs="))) continue;
        out.push_back(a);
    }
    // Before any "--", so that it is read as an option.
    out.insert(out.begin(), {"--port", port});
    return out;
}

namespace {

// One board's run: its process and the two pipes its output comes through.
struct Run {
    std::string prefix;
    pid_t pid = -1;
    int fd[2] = {-1, -1};   // its standard output, its standard error
    std::string partial[2]; // the unfinished last line of each
    int status = -1;
};

void WriteAll(int fd, const std::string& text) {
    // A pipe may take only part of the text, so the loop goes on from the first unwritten byte; a
    // signal that interrupts the write just repeats it.
    for (std::size_t done = 0; done < text.size();) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // a reader that went away: the output just ends
        done += static_cast<std::size_t>(n);
    }
}

// Whole lines go out at once, so the boards' lines do not run into each other.
void PassOn(Run& r, int which, const char* bytes, std::size_t n) {
    // A read can end in the middle of a line: "ab" and then "c\nde" print one prefixed "abc" and
    // leave "de" here for the next call.
    std::string& p = r.partial[which];
    p.append(bytes, n);
    std::string out;
    for (std::size_t end; (end = p.find('\n')) != std::string::npos; p.erase(0, end + 1))
        out += r.prefix + p.substr(0, end + 1);
    if (!out.empty()) WriteAll(which == 0 ? STDOUT_FILENO : STDERR_FILENO, out);
}

bool Start(Run& r, const std::string& program, const std::vector<std::string>& args) {
    int out[2], err[2];
    if (pipe(out) != 0) return false;
    if (pipe(err) != 0) {
        close(out[0]);
        close(out[1]);
        return false;
    }
    // Keeps the read ends out of this child and those started later, so that only this process
    // holds them.
    for (int fd : {out[0], err[0]})
        fcntl(fd, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
    // File actions run in the order they were added, so the pipe ends are closed only after their
    // copies are in place.
    posix_spawn_file_actions_addclose(&actions, out[1]);
    posix_spawn_file_actions_addclose(&actions, err[1]);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    // These pointers reach into the strings of `all`, which must stay unchanged until the spawn
    // has returned.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int error = posix_spawn(&r.pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held a write end, the pipe would never report its end and the run would
    // never count as over.
    close(out[1]);
    close(err[1]);
    r.fd[0] = out[0];
    r.fd[1] = err[0];
    if (error != 0) {
        r.pid = -1;
        return false;
    }
    return true;
}

} // namespace

int SendToEachBoard(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& ports, int jobs, int interruptFd) {
    std::vector<Run> runs(ports.size());
    std::deque<std::size_t> waiting;
    for (std::size_t i = 0; i < ports.size(); ++i) {
        runs[i].prefix = "[" + ports[i] + "] ";
        waiting.push_back(i);
    }
    std::vector<std::size_t> running;
    bool stopping = false;
    int worst = 0;
    for (;;) {
        while (!stopping && !waiting.empty() && static_cast<int>(running.size()) < jobs) {
            Run& r = runs[waiting.front()];
            if (Start(r, program, OneBoardArguments(args, ports[waiting.front()]))) {
                running.push_back(waiting.front());
            } else {
                WriteAll(STDERR_FILENO, r.prefix + "kpsend: cannot start " + program + "\n");
                worst = std::max(worst, 3);
            }
            waiting.pop_front();
        }
        if (running.empty()) break;

        // The interrupt descriptor must stay first, since it is looked up as fds[0] below.
        std::vector<pollfd> fds{{interruptFd, POLLIN, 0}};
        for (std::size_t i : running)
            for (int fd : runs[i].fd)
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
        if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) break;
        if (fds[0].revents & POLLIN) {
            char signal = 0;
            if (read(interruptFd, &signal, 1) == 1) {
                // Runs already started are still read to their end; only the waiting ones are
                // dropped.
                stopping = true;
                // Ctrl+C reaches every run from the terminal itself; a SIGTERM meant for this
                // process is handed on.
                if (signal == SIGTERM)
                    for (std::size_t i : running)
                        kill(runs[i].pid, SIGTERM);
            }
        }
        for (std::size_t i : running) {
            Run& r = runs[i];
            for (int which = 0; which < 2; ++which) {
                if (r.fd[which] < 0) continue;
                // Asked again for each pipe, without waiting, because a read from a pipe with
                // nothing in it would block all the other boards.
                pollfd p{r.fd[which], POLLIN, 0};
                if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) continue;
                char buf[4096];
                const ssize_t n = read(r.fd[which], buf, sizeof buf);
                if (n > 0) {
                    PassOn(r, which, buf, static_cast<std::size_t>(n));
                    continue;
                }
                // The output ended without a line end; the added one pushes the kept rest out with
                // its prefix.
                if (!r.partial[which].empty()) PassOn(r, which, "\n", 1);
                close(r.fd[which]);
                r.fd[which] = -1;
            }
        }
        // A run is over once both its pipes have closed.
        for (auto it = running.begin(); it != running.end();) {
            Run& r = runs[*it];
            if (r.fd[0] >= 0 || r.fd[1] >= 0) {
                ++it;
                continue;
            }
            int wstatus = 0;
            waitpid(r.pid, &wstatus, 0);
            // An exit status of 3 stays 3, while a run ended by SIGTERM (15) gives 128 + 15 = 143.
            r.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
            worst = std::max(worst, r.status);
            it = running.erase(it);
        }
    }
    // Boards never started because of a signal count as interrupted.
    if (stopping && !waiting.empty()) worst = std::max(worst, 130);
    return worst;
}
