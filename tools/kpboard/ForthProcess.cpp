#include "ForthProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

constexpr char RecordEnd = '\n';
constexpr char WordSeparator = '\x1f';

// Loaded into gforth with -e, so it is one evaluated string: no backslash comments. LINE-SIZE is
// replaced by the size of the line buffer.
//
// The failing word comes from gforth's error stack, where the unwinding evaluate records its
// source and last parsed lexeme; that lexeme points into board-line, which stays valid until the
// next line is read.
//
// key, key? and accept ask the board for the host's bytes over the control pipe and read its
// answer from stdin, where no line is waiting while a line runs. accept edits the plain way
// (echo, backspace, CR or LF ends it): gforth's own line editor moves a terminal's cursor and
// writes a history file. xkey is set too, as the UTF-8 one reads the old key.
//
// A ^C from the host is a SIGINT, which gforth turns into a throw of -28 wherever it is. The
// board sends it only while a line runs, inside the line's catch; one that comes just as the
// line ends finds the loop waiting for the next line (taken and ignored there) or, in the moment
// between, in the reply: then the loop starts again and says R, which tells the board the
// line ended interrupted.
//
// After an error, as gforth's QUIT does: back to interpreting with [ (state
// off would not do in 0.7.3), stacks emptied, hold area and dictionary pointer reset. A half-made
// definition is left unrevealed and so is gone.
constexpr std::string_view BootProgram = R"FORTH(
variable SID
: // ( -- ) postpone \ ; immediate
create board-line LINE-SIZE allot
s" /dev/fd/3" w/o open-file throw value board-ctl
: board-emit ( c -- ) board-ctl emit-file throw ;
: board-type ( c-addr u -- ) board-ctl write-file throw ;
: board-end ( -- ) 10 board-emit board-ctl flush-file throw ;
: board-message ( n -- )
  dup -2 = if drop "error @ ?dup if count board-type else s" Aborted" board-type then exit then
  ErrLink begin @ dup while 2dup cell+ @ = if nip 2 cells + count board-type exit then repeat
  drop s" Error " board-type dup abs 0 <# #s rot sign #> board-type ;
: board-failed-word ( -- c-addr u )
  error-stack @ if error> 2drop drop 2nip else 0 0 then error-stack off ;
: board-reply ( n -- )
  outfile-id flush-file throw
  ?dup if
    [char] E board-emit board-message 31 board-emit board-failed-word board-type
    postpone [ clearstacks <# normal-dp dpp !
  else [char] A board-emit then board-end ;
: board-ask ( c -- c' )
  outfile-id flush-file throw board-emit board-end stdin key-file ;
: board-key ( -- c ) [char] K board-ask ;
: board-key? ( -- f ) [char] Q board-ask 0<> ;
: board-keys ( -- )
  ['] board-key is key ['] board-key is xkey ['] board-key? is key?
  ['] (ins) is insert-char ['] noop is everychar ['] noop is everyline
  32 0 do ['] false i bindkey loop
  ['] (bs) 8 bindkey ['] (ret) 10 bindkey ['] (ret) 13 bindkey ;
board-keys
: board-read ( -- u flag )
  begin board-line LINE-SIZE stdin ['] read-line catch dup -28 = while drop 2drop drop repeat
  throw throw ;
: board-loop ( -- )
  [char] R board-emit board-end
  begin board-read while
    board-line swap ['] evaluate catch board-reply
  repeat drop bye ;
: board-serve ( -- ) begin ['] board-loop catch drop again ;
board-serve
)FORTH";

std::string MakeBootProgram(std::size_t lineCapacity) {
    // Two bytes spare: a line that fills read-line's buffer exactly would come back as that line
    // and then a second, empty one.
    std::string program(BootProgram);
    const std::string size = std::to_string(lineCapacity + 2);
    for (std::size_t at; (at = program.find("LINE-SIZE")) != std::string::npos;)
        program.replace(at, 9, size);
    return program;
}

[[noreturn]] void Fail(int error, const char* what) {
    throw std::system_error(error, std::generic_category(), what);
}

// Parent ends sit above the descriptors the child gets (0, 1, 3), so a dup2 in the child never
// lands on its own source, and they close on exec.
int MoveHigh(int fd) {
    int moved = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    int error = errno;
    close(fd);
    if (moved < 0) Fail(error, "fcntl");
    return moved;
}

struct Pipe {
    int read = -1, write = -1;
};

Pipe MakePipe() {
    int fds[2];
    if (pipe(fds) != 0) Fail(errno, "pipe");
    Pipe p;
    p.read = MoveHigh(fds[0]);
    p.write = MoveHigh(fds[1]);
    return p;
}

void CloseFd(int& fd) {
    if (fd >= 0) close(fd);
    fd = -1;
}

void SetNonBlocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
}

} // namespace

ForthProcess::ForthProcess(std::string gforth, std::size_t lineCapacity)
    : gforth_(std::move(gforth)), lineCapacity_(lineCapacity) {}

ForthProcess::~ForthProcess() {
    Stop();
}

void ForthProcess::Start(std::chrono::milliseconds timeout) {
    Stop();
    Pipe in = MakePipe(), out = MakePipe(), control = MakePipe();
    auto closeAll = [&] {
        for (int* fd : {&in.read, &in.write, &out.read, &out.write, &control.read, &control.write})
            CloseFd(*fd);
    };

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    posix_spawn_file_actions_init(&actions);
    posix_spawnattr_init(&attr);
    posix_spawn_file_actions_adddup2(&actions, in.read, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, 1);
    posix_spawn_file_actions_adddup2(&actions, control.write, 3);
    // A process group of its own, so a Ctrl-C meant for the board does not hit gforth mid-line;
    // the board ends it in order instead. The board ignores SIGPIPE; gforth should not.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGTTIN})
        sigaddset(&defaults, sig);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    std::string program = MakeBootProgram(lineCapacity_);
    std::string dashE = "-e";
    char* argv[] = {gforth_.data(), dashE.data(), program.data(), nullptr};
    pid_t pid = -1;
    int error = posix_spawnp(&pid, gforth_.c_str(), &actions, &attr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (error != 0) {
        closeAll();
        throw std::runtime_error("cannot start " + gforth_ + ": " + std::strerror(error));
    }

    pid_ = pid;
    CloseFd(in.read);
    CloseFd(out.write);
    CloseFd(control.write);
    in_ = in.write;
    out_ = out.read;
    control_ = control.read;
    SetNonBlocking(out_);
    SetNonBlocking(control_);
    controlBuffer_.clear();

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::vector<std::string> records;
    while (records.empty()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        pollfd p{control_, POLLIN, 0};
        int n = left.count() > 0 ? poll(&p, 1, static_cast<int>(left.count())) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Stop();
            throw std::runtime_error(gforth_ + " did not get ready in time");
        }
        if (!ReadRecords(records)) {
            Stop();
            throw std::runtime_error(gforth_ + " ended while starting (its messages are above)");
        }
    }
    if (records.front() != "R") {
        Stop();
        throw std::runtime_error(gforth_ + " did not start the board's loop: " + records.front());
    }
}

void ForthProcess::Stop() {
    // gforth's read-line sees the end and the loop says bye; with its output closed too, a gforth
    // blocked writing to a board that no longer reads ends on SIGPIPE.
    CloseFd(in_);
    CloseFd(out_);
    CloseFd(control_);
    if (pid_ > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        int status = 0;
        pid_t done = 0;
        while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (done == 0) {
            // Busy in a line that never ends, or in `system`: its group holds what it started.
            kill(-pid_, SIGKILL);
            while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
            }
        }
        pid_ = -1;
    }
}

namespace {
void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return; // gforth has gone; the closed output tells the board
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}
} // namespace

void ForthProcess::SendLine(std::string_view line) {
    std::string data(line.substr(0, lineCapacity_));
    data += '\n';
    // gforth waits in read-line and a pipe holds far more than a line, so this never stalls.
    WriteAll(in_, data.data(), data.size());
}

void ForthProcess::Interrupt() {
    if (pid_ > 0) kill(pid_, SIGINT);
}

void ForthProcess::SendByte(char byte) {
    WriteAll(in_, &byte, 1); // gforth waits in key-file
}

namespace {
// Reads everything waiting on a non-blocking descriptor; false once the other end has closed.
bool DrainInto(int fd, std::string& text) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}
} // namespace

long ForthProcess::ReadOutput(char* buffer, std::size_t size) {
    for (;;) {
        ssize_t n = read(out_, buffer, size);
        if (n > 0) return static_cast<long>(n);
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
    }
}

bool ForthProcess::ReadRecords(std::vector<std::string>& records) {
    bool open = DrainInto(control_, controlBuffer_);
    for (std::size_t end; (end = controlBuffer_.find(RecordEnd)) != std::string::npos;) {
        records.push_back(controlBuffer_.substr(0, end));
        controlBuffer_.erase(0, end + 1);
    }
    return open;
}

bool ForthProcess::ReadEvents(std::vector<ForthEvent>& events) {
    std::vector<std::string> records;
    bool open = ReadRecords(records);
    for (const std::string& r : records) {
        ForthEvent event;
        switch (r.empty() ? '\0' : r[0]) {
        case 'K':
            event.kind = ForthEvent::Kind::KeyWanted;
            break;
        case 'Q':
            event.kind = ForthEvent::Kind::KeyQuery;
            break;
        case 'A':
            break;
        case 'R':
            event.kind = ForthEvent::Kind::Restarted;
            break;
        case 'E': {
            event.reply.accepted = false;
            std::size_t sep = r.find(WordSeparator);
            event.reply.message = r.substr(1, sep == std::string::npos ? std::string::npos : sep - 1);
            if (sep != std::string::npos) event.reply.word = r.substr(sep + 1);
            break;
        }
        default: // nothing we know
            continue;
        }
        events.push_back(std::move(event));
    }
    return open;
}
