/*
 * Serves one telnet client at a time on loopback and relays bytes between it and a terminal
 * descriptor. The constructor binds the socket and starts a thread in Serve, which polls the stop
 * pipe, the listener, the client and the terminal. Bytes from the client pass through Telnet,
 * which splits them into terminal data, answers and control values; terminal output is escaped on
 * its way back. Control values become one-byte events on a pipe for the board to read. The client
 * and its DTR state are locals of Serve, so they need no lock.
 */
#include "NetworkHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <libtelnet.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr unsigned char ComPort = 44; // RFC 2217
constexpr unsigned char SetControl = 5;
constexpr unsigned char ControlBreakOn = 5, ControlBreakOff = 6, ControlDtrOn = 8, ControlDtrOff = 9;

// Reads errno itself, so nothing that could change errno may run between the failing call and this
// one.
[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return instead of a
        // SIGPIPE for the whole process.
        const ssize_t n = ::send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

void WriteTerminal(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

// The owner of the loopback connection whose far end is `peer`, from the kernel's table.
bool SameUser(const sockaddr_in& peer, std::uint16_t ourPort) {
    char local[32], remote[32];
    std::snprintf(local, sizeof local, "0100007F:%04X", ntohs(peer.sin_port));
    std::snprintf(remote, sizeof remote, "0100007F:%04X", ourPort);
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, from, to, state, queues, timer, retransmits;
        long uid = -1;
        fields >> slot >> from >> to >> state >> queues >> timer >> retransmits >> uid;
        if (from == local && to == remote) return uid == static_cast<long>(::getuid());
    }
    // No matching row, or a table that cannot be read, counts as another user.
    return false;
}

// One client's telnet: bytes for the terminal out of what it sends, answers to its
// negotiation (binary and suppress-go-ahead both ways, the client's COM-PORT option) and to its
// COM-PORT commands, each confirmed with the value it asked for.
class Telnet {
public:
    explicit Telnet(std::function<void(unsigned char control)> control)
        : control_(std::move(control)), telnet_(telnet_init(Options, &Telnet::OnEvent, 0, this)) {
        if (!telnet_) throw std::bad_alloc();
    }
    ~Telnet() { telnet_free(telnet_); }
    // libtelnet keeps this object's address for OnEvent, so the object must stay where it was
    // built.
    Telnet(const Telnet&) = delete;
    Telnet& operator=(const Telnet&) = delete;

    // What arrived; the data for the terminal is appended to `data`, answers to `reply`.
    void Receive(const unsigned char* bytes, std::size_t size, std::string& data, std::string& reply) {
        // OnEvent runs inside telnet_recv and appends through these pointers, which are valid only
        // for the length of the call.
        data_ = &data;
        out_ = &reply;
        telnet_recv(telnet_, reinterpret_cast<const char*>(bytes), size);
        data_ = out_ = nullptr;
    }

    // The board's output as it goes to the client.
    std::string Outgoing(const char* bytes, std::size_t size) {
        std::string out;
        out_ = &out;
        // Doubles each 0xFF byte, which telnet would otherwise read as the start of a command: 41
        // FF leaves as 41 FF FF.
        telnet_send(telnet_, bytes, size);
        out_ = nullptr;
        return out;
    }

private:
    // Each row holds the option, whether we agree to use it, and whether we let the client use it;
    // -1 ends the table.
    static constexpr telnet_telopt_t Options[] = {
        {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
        {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
        {ComPort, TELNET_WONT, TELNET_DO},
        {-1, 0, 0},
    };

    static void OnEvent(telnet_t*, telnet_event_t* event, void* self) {
        auto& t = *static_cast<Telnet*>(self);
        switch (event->type) {
        case TELNET_EV_DATA:
            if (t.data_) t.data_->append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SEND:
            if (t.out_) t.out_->append(event->data.buffer, event->data.size);
            break;
        case TELNET_EV_SUBNEGOTIATION:
            if (event->sub.telopt == ComPort) t.Command(event->sub.buffer, event->sub.size);
            break;
        default:
            break;
        }
    }

    void Command(const char* bytes, std::size_t size) {
        if (size < 1) return;
        const auto command = static_cast<unsigned char>(bytes[0]);
        if (command == SetControl && size == 2) control_(static_cast<unsigned char>(bytes[1]));
        // The server's answer to command n is n + 100, with the value it now uses.
        std::string answer(1, static_cast<char>(command + 100));
        // A SET-CONTROL of 5 8 (DTR on) is answered 105 8. The answer comes back through OnEvent
        // as data to send, so it lands in Receive's `reply`.
        answer.append(bytes + 1, size - 1);
        telnet_subnegotiation(telnet_, ComPort, answer.data(), answer.size());
    }

    std::function<void(unsigned char)> control_;
    telnet_t* telnet_;
    std::string* data_ = nullptr;
    std::string* out_ = nullptr;
};

} // namespace

NetworkHost::NetworkHost(std::uint16_t port, int terminalFd) : terminal_(terminalFd) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) Fail("socket");
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons(port);
    socklen_t size = sizeof at;
    // getsockname overwrites `at` with the bound address, which turns a requested port 0 into the
    // real one.
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        // close may change errno, which Fail is about to read.
        const int error = errno;
        ::close(listener_);
        errno = error;
        Fail("listen");
    }
    port_ = ntohs(at.sin_port);
    // The event pipe is non-blocking so that Tell cannot stall the serving thread when nobody
    // reads.
    if (::pipe2(stop_, O_CLOEXEC) != 0 || ::pipe2(events_, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
    // Started last, as Serve uses the descriptors and port_ set above.
    thread_ = std::thread([this] { Serve(); });
}

NetworkHost::~NetworkHost() {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(stop_[1], &byte, 1);
    // The byte wakes Serve's poll; the descriptors may be closed only after the thread has stopped
    // using them.
    thread_.join();
    for (int fd : {listener_, stop_[0], stop_[1], events_[0], events_[1]})
        ::close(fd);
}

void NetworkHost::Tell(char event) {
    [[maybe_unused]] ssize_t n = ::write(events_[1], &event, 1);
}

void NetworkHost::Serve() {
    int client = -1;
    bool dtr = false;
    std::unique_ptr<Telnet> telnet;
    // Does nothing without a client, so it can be called on any way out.
    auto drop = [&] {
        if (client < 0) return;
        ::close(client);
        client = -1;
        if (dtr) Tell(DtrCleared); // a host that goes lets its lines go
        dtr = false;
    };
    // Only changes of DTR are told: on, on, off gives one DtrAsserted and one DtrCleared. BREAK
    // values are passed on each time.
    auto control = [&](unsigned char value) {
        if (value == ControlDtrOn && !dtr) {
            dtr = true;
            Tell(DtrAsserted);
        } else if (value == ControlDtrOff && dtr) {
            dtr = false;
            Tell(DtrCleared);
        } else if (value == ControlBreakOn) {
            Tell(BreakOn);
        } else if (value == ControlBreakOff) {
            Tell(BreakOff);
        }
    };
    for (;;) {
        // poll skips negative descriptors. The terminal is watched only while a client is there,
        // since nobody would read its output otherwise and poll would return at once, over and
        // over.
        pollfd fds[4] = {{stop_[0], POLLIN, 0},
                         {listener_, POLLIN, 0},
                         {client, POLLIN, 0},
                         {client >= 0 ? terminal_ : -1, POLLIN, 0}};
        if (::poll(fds, 4, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fds[0].revents) break;
        if (fds[1].revents & POLLIN) {
            sockaddr_in peer{};
            socklen_t size = sizeof peer;
            const int next = ::accept4(listener_, reinterpret_cast<sockaddr*>(&peer), &size, SOCK_CLOEXEC);
            if (next >= 0 && !SameUser(peer, port_)) {
                ::close(next);
            } else if (next >= 0) {
                // The old client goes first, so its DtrCleared comes before anything the new one
                // asserts.
                drop();
                client = next;
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                telnet = std::make_unique<Telnet>(control);
                // `fds` still describes the previous client, so its results must not be applied to
                // the new one.
                continue;
            }
        }
        // Any flag counts, hang-up and error included: recv then reports the end and the client is
        // dropped.
        if (client >= 0 && fds[2].revents) {
            unsigned char buffer[4096];
            const ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) continue;
                drop();
                continue;
            }
            std::string data, reply;
            telnet->Receive(buffer, static_cast<std::size_t>(n), data, reply);
            if (!reply.empty() && !WriteAll(client, reply)) {
                drop();
                continue;
            }
            WriteTerminal(terminal_, data);
        }
        if (client >= 0 && fds[3].revents & POLLIN) {
            char buffer[4096];
            const ssize_t n = ::read(terminal_, buffer, sizeof buffer);
            if (n > 0 && !WriteAll(client, telnet->Outgoing(buffer, static_cast<std::size_t>(n)))) drop();
        }
    }
    // The event pipe is still open here, so a DTR left asserted is told as cleared on shutdown
    // too.
    drop();
}
