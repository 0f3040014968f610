// kpboard: a simulated board for the workbench. See UsageText() for the options and Board for
// what it says on the wire.
#include "Board.h"
#include "ForthProcess.h"
#include "NetworkHost.h"
#include "Options.h"
#include "Pty.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

int stopWrite = -1;

void OnStopSignal(int) {
    const int saved = errno;
    const char byte = 0;
    [[maybe_unused]] ssize_t n = write(stopWrite, &byte, 1);
    errno = saved;
}

// Returns the read end of a pipe that gets a byte on SIGTERM, SIGINT or SIGHUP.
int InstallStopSignals() {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error(std::string("pipe: ") + std::strerror(errno));
    for (int fd : fds) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    stopWrite = fds[1];
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sa.sa_flags = SA_RESTART;
    sigemptyset(&sa.sa_mask);
    for (int sig : {SIGTERM, SIGINT, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // Writes to a vanished gforth fail with EPIPE instead; reading a terminal from the
    // background fails with EIO instead of stopping the board.
    signal(SIGPIPE, SIG_IGN);
    signal(SIGTTIN, SIG_IGN);
    return fds[0];
}

// The end of stdin ends the board only where an end means something: a pipe or socket (the
// process that started us has gone or let go), or the terminal we run in the foreground of
// (Ctrl-D). /dev/null or a file would end it at once, which is what a background job started
// from a script gets; --no-stdin turns the watch off everywhere.
int StdinToWatch(bool wanted) {
    if (!wanted) return -1;
    struct stat st {};
    if (fstat(STDIN_FILENO, &st) != 0) return -1;
    if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) return STDIN_FILENO;
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == getpgrp()) return STDIN_FILENO;
    return -1;
}

// With 0, 1 or 2 closed, a pipe could land there and be handed to gforth twice.
void FillStandardFds() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0) open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
}

} // namespace

int main(int argc, char** argv) {
    BoardOptions options;
    try {
        options = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& e) {
        std::fprintf(stderr, "kpboard: %s\nTry 'kpboard --help'.\n", e.what());
        return 2;
    }
    if (options.help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::puts("kpboard " KELPO_VERSION);
        return 0;
    }

    FillStandardFds();
    int recordFd = -1;
    try {
        int stopRead = InstallStopSignals();
        if (!options.recordPath.empty()) {
            recordFd = open(options.recordPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
            if (recordFd < 0)
                throw std::runtime_error("cannot open " + options.recordPath + ": " + std::strerror(errno));
        }
        Pty pty;
        ForthProcess forth(options.gforth, Board::LineCapacity);
        forth.Start(std::chrono::seconds(10));

        std::unique_ptr<NetworkHost> network;
        if (options.listenPort)
            network =
                std::make_unique<NetworkHost>(static_cast<std::uint16_t>(*options.listenPort), pty.Slave());

        // The first line is the port: whoever started us waits for it.
        std::printf("%s\n", pty.SlavePath().c_str());
        if (network) std::printf("rfc2217://127.0.0.1:%u\n", static_cast<unsigned>(network->Port()));
        std::fflush(stdout);

        Board board(options, pty, forth, recordFd);
        if (network) board.WatchLines(network->EventFd());
        board.Run(stopRead, StdinToWatch(options.watchStdin));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kpboard: %s\n", e.what());
        if (recordFd >= 0) close(recordFd);
        return 1;
    }
    if (recordFd >= 0) close(recordFd);
    return 0;
}
