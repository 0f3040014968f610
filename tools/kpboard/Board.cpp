#include "Board.h"

#include "NetworkHost.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <poll.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace {

constexpr char Ack = '\x06';
constexpr char Enq = '\x05';
constexpr char CtrlC = '\x03';
constexpr auto ForthStartTimeout = std::chrono::seconds(10);

// The send directive follows its text with a line of one ACK, which the host does not wait
// on: answering it would put the host's next wait one reply out of step.
constexpr std::string_view AcknowledgeLine = "\x06";

std::string_view Trimmed(std::string_view line) {
    auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
    while (!line.empty() && blank(line.front()))
        line.remove_prefix(1);
    while (!line.empty() && blank(line.back()))
        line.remove_suffix(1);
    return line;
}

// What the workbench sends around a transfer, and comment lines (a load sends the library's
// comments and directive lines as they stand): the board accepts them without the Forth, so
// they are taken in the middle of a definition too.
bool IsTakenWithoutForth(const std::string& line) {
    std::string_view text = Trimmed(line);
    return text == "LOADF" || text == "LOADB" || text == "LOADH" || text == ";ss" || text.starts_with("//");
}

void WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

} // namespace

Board::Board(const BoardOptions& options, Pty& pty, ForthProcess& forth, int recordFd)
    : options_(options), pty_(pty), forth_(forth), recordFd_(recordFd) {
    silent_ = options_.silentAfter && *options_.silentAfter == 0;
}

void Board::Run(int stopFd, int stdinFd) {
    enum { Stop, Stdin, Master, Output, Control, Lines, Count };
    for (;;) {
        TakeInput();
        ServeKey();

        const bool hostRoom = silent_ || fromHost_.Size() < BufferCapacity;
        const bool outputRoom = toHost_.Size() < BufferCapacity;
        std::array<pollfd, Count> fds{};
        fds[Stop] = {stopFd, POLLIN, 0};
        fds[Stdin] = {stdinFd, POLLIN, 0}; // a negative fd is skipped by poll
        fds[Master] = {pty_.Master(),
                       static_cast<short>((hostRoom ? POLLIN : 0) | (toHost_.Empty() ? 0 : POLLOUT)), 0};
        fds[Output] = {outputRoom ? forth_.OutputFd() : -1, POLLIN, 0};
        fds[Control] = {forth_.ControlFd(), POLLIN, 0};
        fds[Lines] = {linesFd_, POLLIN, 0};

        int timeout = -1;
        if (phase_ == Phase::Waiting) {
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(lineDue_ - std::chrono::steady_clock::now());
            timeout = static_cast<int>(std::max<std::chrono::milliseconds::rep>(0, left.count()));
        }
        if (poll(fds.data(), fds.size(), timeout) < 0) {
            if (errno == EINTR) continue;
            return;
        }

        if (fds[Stop].revents) return;
        if (fds[Stdin].revents) {
            char buffer[256];
            ssize_t n = read(stdinFd, buffer, sizeof buffer);
            if (n == 0) return;
            // EIO: a terminal whose job went to the background; it is not ours to watch then.
            if (n < 0 && errno != EINTR && errno != EAGAIN) stdinFd = -1;
        }
        if (fds[Lines].revents) TakeLineEvents();
        if (fds[Master].revents & POLLIN) ReadHost();
        if (fds[Master].revents & POLLOUT) WriteHost();
        if (phase_ == Phase::Waiting && std::chrono::steady_clock::now() >= lineDue_) StartLine();
        bool forthOpen = true;
        if (fds[Output].revents) forthOpen = ForwardOutput(false);
        if (fds[Control].revents || !forthOpen) forthOpen = TakeEvents() && forthOpen;
        if (!forthOpen) RestartForth();
        if (!toHost_.Empty()) WriteHost();
    }
}

void Board::ReadHost() {
    char buffer[4096];
    for (;;) {
        std::size_t room = sizeof buffer;
        if (!silent_) room = std::min(room, BufferCapacity - std::min(BufferCapacity, fromHost_.Size()));
        if (room == 0) return;
        ssize_t n = read(pty_.Master(), buffer, room);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        // Recorded straight away and unbuffered, so a test can read the file while we run.
        if (recordFd_ >= 0) WriteAll(recordFd_, buffer, static_cast<std::size_t>(n));
        if (silent_) continue;
        // A ^C acts as it comes, as a board's receive interrupt sees it, ahead of what waits.
        std::string_view got(buffer, static_cast<std::size_t>(n));
        for (std::size_t at; (at = got.find(CtrlC)) != std::string_view::npos;) {
            fromHost_.Append(got.substr(0, at));
            got.remove_prefix(at + 1);
            Interrupt();
        }
        fromHost_.Append(got);
    }
}

void Board::TakeLineEvents() {
    char events[64];
    const ssize_t n = read(linesFd_, events, sizeof events);
    for (ssize_t i = 0; i < n; ++i) {
        if (events[i] == NetworkHost::BreakOn && !silent_) Interrupt();
        if (events[i] == NetworkHost::DtrAsserted && options_.resetOnDtr) Reset();
    }
}

// As a board whose reset line was pulled: what it held is gone, and its Forth starts afresh
// and says so. A line it was running gets no answer.
void Board::Reset() {
    fromHost_.Clear();
    toHost_.Clear();
    input_.TakeLine();
    echo_.clear();
    keyWanted_ = false;
    outputAfterCr_ = false;
    forth_.Stop();
    forth_.Start(ForthStartTimeout);
    phase_ = Phase::Reading;
    toHost_.Append("\r\nkpboard " KELPO_VERSION "\r\n");
}

void Board::Interrupt() {
    switch (phase_) {
    case Phase::Interpreting:
        keyWanted_ = false; // a key it waits in ends too: the host's next bytes are the next line's
        forth_.Interrupt();
        break;
    case Phase::Waiting:
        Answer(ForthReply{false, "User interrupt", ""}); // before it began
        break;
    case Phase::Reading:
        input_.TakeLine(); // what was typed of the line is dropped
        break;
    }
}

void Board::WriteHost() {
    while (!toHost_.Empty()) {
        std::string_view pending = toHost_.View();
        ssize_t n = write(pty_.Master(), pending.data(), pending.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return; // full: the next POLLOUT carries on
        toHost_.Drop(static_cast<std::size_t>(n));
    }
}

void Board::TakeInput() {
    while (phase_ == Phase::Reading && !silent_ && !fromHost_.Empty() && toHost_.Size() < BufferCapacity) {
        const char byte = fromHost_.Front();
        fromHost_.Drop(1);
        const bool ended = input_.Feed(byte, echo_);
        toHost_.Append(echo_);
        echo_.clear();
        if (!ended) continue;
        line_ = input_.TakeLine();
        if (line_ == AcknowledgeLine) continue;
        toHost_.Append(' '); // as a Forth prompt does after the typed line
        phase_ = Phase::Waiting;
        lineDue_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.delayMs);
        if (options_.delayMs == 0) StartLine();
    }
}

void Board::StartLine() {
    if (IsTakenWithoutForth(line_)) {
        Answer(ForthReply{});
        return;
    }
    phase_ = Phase::Interpreting;
    forth_.SendLine(line_);
}

bool Board::HostByteWaiting() {
    while (!fromHost_.Empty() && input_.EndsCrLf(fromHost_.Front())) {
        input_.TakeRaw(fromHost_.Front());
        fromHost_.Drop(1);
    }
    return !fromHost_.Empty();
}

void Board::ServeKey() {
    if (!keyWanted_ || silent_ || !HostByteWaiting()) return;
    const char byte = fromHost_.Front();
    fromHost_.Drop(1);
    input_.TakeRaw(byte);
    keyWanted_ = false;
    forth_.SendByte(byte);
}

bool Board::TakeEvents() {
    std::vector<ForthEvent> events;
    bool open = forth_.ReadEvents(events);
    for (const ForthEvent& e : events) {
        switch (e.kind) {
        case ForthEvent::Kind::Reply:
            if (phase_ == Phase::Interpreting) Answer(e.reply);
            break;
        case ForthEvent::Kind::KeyWanted:
            keyWanted_ = true;
            break;
        case ForthEvent::Kind::KeyQuery:
            forth_.SendByte(!silent_ && HostByteWaiting() ? 1 : 0);
            break;
        case ForthEvent::Kind::Restarted: // interrupted in its reply
            if (phase_ == Phase::Interpreting) Answer(ForthReply{false, "User interrupt", ""});
            break;
        }
    }
    ServeKey();
    return open;
}

bool Board::ForwardOutput(bool all) {
    char buffer[4096];
    while (all || toHost_.Size() < BufferCapacity) {
        long n = forth_.ReadOutput(buffer, sizeof buffer);
        if (n < 0) return false;
        if (n == 0) return true;
        for (long i = 0; i < n; ++i) {
            const char c = buffer[i];
            if (c == '\n' && !outputAfterCr_) toHost_.Append('\r');
            toHost_.Append(c);
            outputAfterCr_ = c == '\r';
        }
    }
    return true;
}

void Board::Answer(const ForthReply& reply) {
    // gforth flushed the line's output before it wrote the reply, so all of it is in the pipe
    // now: at most a pipe's worth beyond the buffer's capacity.
    ForwardOutput(true);
    if (reply.accepted) {
        toHost_.Append(Ack);
    } else {
        toHost_.Append(reply.message);
        toHost_.Append(' ');
        toHost_.Append(reply.word);
        toHost_.Append(Enq);
    }
    toHost_.Append("\r\n");
    outputAfterCr_ = false;
    keyWanted_ = false; // an interrupted key waits no more
    phase_ = Phase::Reading;
    ++linesAnswered_;
    if (options_.silentAfter && linesAnswered_ >= *options_.silentAfter) {
        silent_ = true;
        fromHost_.Clear();
    }
}

void Board::RestartForth() {
    // A line said bye, or gforth died: like a board that resets, it comes back fresh.
    keyWanted_ = false;
    ForwardOutput(true); // what it printed before it went is in the pipe
    forth_.Stop();
    forth_.Start(ForthStartTimeout);
    if (phase_ == Phase::Interpreting) Answer(ForthReply{false, "Forth restarted", ""});
}
