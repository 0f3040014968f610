/*
 * Runs a real ser2net as a child process for a test. The constructor picks two loopback ports,
 * writes a configuration for them, spawns the server with its output going to a log, and returns
 * once the kernel's socket table shows both ports listening. The member pid_ tells the destructor
 * whether there is a child to end and reap: -1 means none. DeviceSpeed stands apart and asks the
 * device itself for its rate.
 */
#include "support/Ser2net.h"

#include "support/FileBytes.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

// A port the system hands out as free just now. Another program could take it before ser2net
// does; on this machine's loopback that race has not been seen.
int FreePort() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // The zero left in sin_port lets the kernel choose the port, and getsockname reads the choice
    // back. If either call fails, port stays 0 and the function throws.
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(s);
    if (port == 0) throw std::runtime_error("no free TCP port");
    return port;
}

// Whether something listens on 127.0.0.1:port, read from the kernel's table: connecting to
// find out would make ser2net open the device.
bool Listening(int port) {
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    char want[32];
    std::snprintf(want, sizeof want, "0100007F:%04X", port);
    while (std::getline(tcp, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // State 0A is LISTEN.
        if (local == want && state == "0A") return true;
    }
    return false;
}

} // namespace

Ser2net::Ser2net(const std::string& folder, const std::string& device, const std::string& options) {
    // FreePort has closed its socket by the time it returns, so a second call may be given the
    // same number; the loop asks until the two differ.
    rfc2217Port_ = FreePort();
    do
        rawPort_ = FreePort();
    while (rawPort_ == rfc2217Port_);
    const std::string config = folder + "/ser2net.yaml";
    log_ = folder + "/ser2net.log";
    {
        std::ofstream y(config);
        y << "%YAML 1.1\n---\n";
        const std::pair<const char*, int> accepters[] = {{"telnet(rfc2217),tcp", rfc2217Port_},
                                                         {"tcp", rawPort_}};
        for (const auto& [kind, port] : accepters)
            y << "connection: &p" << port << "\n"
              << "  accepter: " << kind << ",127.0.0.1," << port << "\n"
              << "  connector: serialdev," << device << ",9600n81,local\n"
              << "  options:\n    kickolduser: true\n"
              << options;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child runs these actions in the order added: standard output must be the log before
    // standard error is made a copy of it.
    posix_spawn_file_actions_addopen(&actions, 1, log_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::string program = "ser2net";
    // With -n ser2net stays in the foreground, so pid_ is the server itself and can be waited for
    // and signalled.
    std::vector<std::string> args{program, "-n", "-c", config};
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // Debian puts it in /usr/sbin, which a user's PATH may lack.
    int error = posix_spawn(&pid_, "/usr/sbin/ser2net", &actions, nullptr, argv.data(), environ);
    if (error != 0) error = posix_spawnp(&pid_, "ser2net", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        // A failed spawn leaves pid_ unspecified.
        pid_ = -1;
        throw std::runtime_error("cannot start ser2net (is the ser2net package installed?)");
    }
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(Listening(rfc2217Port_) && Listening(rawPort_))) {
        int status = 0;
        // This also reaps the child, after which its number may be reused and must not be
        // signalled.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("ser2net ended at start: " + Log());
        }
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("ser2net does not listen: " + Log());
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

Ser2net::~Ser2net() {
    // kill with -1 would signal every process this user may signal.
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    // Up to 3 s (300 times 10 ms) for an orderly end before SIGKILL.
    for (int i = 0; i < 300; ++i) {
        if (waitpid(pid_, nullptr, WNOHANG) == pid_) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
}

std::string Ser2net::Log() const {
    return ReadBytes(log_);
}

long DeviceSpeed(const std::string& device) {
    // O_NONBLOCK keeps open from waiting for a carrier, and O_NOCTTY keeps the device from
    // becoming the controlling terminal.
    int fd = open(device.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return -1;
    termios t{};
    long speed = tcgetattr(fd, &t) == 0 ? static_cast<long>(cfgetospeed(&t)) : -1;
    close(fd);
    return speed;
}
