#include "NetworkHost.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr unsigned char Iac = 255, Dont = 254, Do = 253, Wont = 252, Will = 251, Sb = 250, Se = 240;
constexpr unsigned char Binary = 0, Sga = 3, ComPort = 44;
constexpr unsigned char SetControl = 5;
constexpr unsigned char ControlBreakOn = 5, ControlBreakOff = 6, ControlDtrOn = 8, ControlDtrOff = 9;

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

bool WriteAll(int fd, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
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
    return false;
}

// One client's telnet: bytes for the terminal out of what it sends, answers to its
// negotiation and to its COM-PORT commands, each confirmed with the value it asked for.
class Telnet {
public:
    explicit Telnet(std::function<void(unsigned char control)> control) : control_(std::move(control)) {}

    // What arrived; the data for the terminal is appended to `data`, answers to `reply`.
    void Receive(const unsigned char* bytes, std::size_t size, std::string& data, std::string& reply) {
        for (std::size_t i = 0; i < size; ++i) {
            const unsigned char b = bytes[i];
            switch (state_) {
            case State::Data:
                if (b == Iac)
                    state_ = State::Command;
                else
                    data += static_cast<char>(b);
                break;
            case State::Command:
                state_ = State::Data;
                if (b == Iac) {
                    data += static_cast<char>(b);
                } else if (b >= Will && b <= Dont) {
                    verb_ = b;
                    state_ = State::Option;
                } else if (b == Sb) {
                    sub_.clear();
                    state_ = State::Sub;
                }
                break;
            case State::Option:
                Negotiate(verb_, b, reply);
                state_ = State::Data;
                break;
            case State::Sub:
                if (b == Iac)
                    state_ = State::SubIac;
                else
                    sub_ += static_cast<char>(b);
                break;
            case State::SubIac:
                if (b == Se) {
                    Subnegotiation(reply);
                    state_ = State::Data;
                } else {
                    if (b == Iac) sub_ += static_cast<char>(b);
                    state_ = State::Sub;
                }
                break;
            }
        }
    }

    static std::string Escaped(const char* bytes, std::size_t size) {
        std::string out;
        for (std::size_t i = 0; i < size; ++i) {
            out += bytes[i];
            if (static_cast<unsigned char>(bytes[i]) == Iac) out += bytes[i];
        }
        return out;
    }

private:
    enum class State { Data, Command, Option, Sub, SubIac };

    // Binary and suppress-go-ahead both ways; the client's COM-PORT option; nothing else.
    void Negotiate(unsigned char verb, unsigned char option, std::string& reply) {
        auto say = [&](unsigned char answer) {
            reply += {static_cast<char>(Iac), static_cast<char>(answer), static_cast<char>(option)};
        };
        if (verb == Will) {
            const bool wanted = option == Binary || option == Sga || option == ComPort;
            if (wanted && !theirs_.insert(option).second) return; // agreed already
            say(wanted ? Do : Dont);
        } else if (verb == Do) {
            const bool wanted = option == Binary || option == Sga;
            if (wanted && !ours_.insert(option).second) return;
            say(wanted ? Will : Wont);
        } else if (verb == Wont) {
            if (theirs_.erase(option)) say(Dont);
        } else if (ours_.erase(option)) {
            say(Wont);
        }
    }

    void Subnegotiation(std::string& reply) {
        if (sub_.size() < 2 || static_cast<unsigned char>(sub_[0]) != ComPort) return;
        const auto command = static_cast<unsigned char>(sub_[1]);
        const std::string value = sub_.substr(2);
        if (command == SetControl && value.size() == 1) control_(static_cast<unsigned char>(value[0]));
        // The server's answer to command n is n + 100, with the value it now uses.
        reply += {static_cast<char>(Iac), static_cast<char>(Sb), static_cast<char>(ComPort),
                  static_cast<char>(command + 100)};
        reply += Escaped(value.data(), value.size());
        reply += {static_cast<char>(Iac), static_cast<char>(Se)};
    }

    std::function<void(unsigned char)> control_;
    State state_ = State::Data;
    unsigned char verb_ = 0;
    std::string sub_;
    std::set<unsigned char> ours_, theirs_;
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
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 || ::listen(listener_, 4) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
        const int error = errno;
        ::close(listener_);
        errno = error;
        Fail("listen");
    }
    port_ = ntohs(at.sin_port);
    if (::pipe2(stop_, O_CLOEXEC) != 0 || ::pipe2(events_, O_CLOEXEC | O_NONBLOCK) != 0) Fail("pipe");
    thread_ = std::thread([this] { Serve(); });
}

NetworkHost::~NetworkHost() {
    const char byte = 0;
    [[maybe_unused]] ssize_t n = ::write(stop_[1], &byte, 1);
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
    auto drop = [&] {
        if (client < 0) return;
        ::close(client);
        client = -1;
        if (dtr) Tell(DtrCleared); // a host that goes lets its lines go
        dtr = false;
    };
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
                drop();
                client = next;
                const int one = 1;
                ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                telnet = std::make_unique<Telnet>(control);
                continue;
            }
        }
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
            if (n > 0 && !WriteAll(client, Telnet::Escaped(buffer, static_cast<std::size_t>(n)))) drop();
        }
    }
    drop();
}
