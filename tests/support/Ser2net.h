#pragma once
// ser2net, the usual serial-to-network server, started for one test in front of one device:
// a telnet accepter with RFC 2217 and a raw TCP accepter, both on 127.0.0.1 only, each on a
// port that was free. The destructor ends it.
#include <string>
#include <sys/types.h>

class Ser2net {
public:
    // folder receives the configuration and ser2net's log. Extra YAML lines go into each
    // connection's options (four spaces deep).
    Ser2net(const std::string& folder, const std::string& device, const std::string& options = "");
    ~Ser2net();
    Ser2net(const Ser2net&) = delete;
    Ser2net& operator=(const Ser2net&) = delete;

    std::string Rfc2217Url() const { return "rfc2217://127.0.0.1:" + std::to_string(rfc2217Port_); }
    std::string SocketUrl() const { return "socket://127.0.0.1:" + std::to_string(rawPort_); }
    std::string Log() const;

private:
    pid_t pid_ = -1;
    int rfc2217Port_ = 0, rawPort_ = 0;
    std::string log_;
};

// The output speed the terminal settings of the device give now (B115200 ...), or -1.
long DeviceSpeed(const std::string& device);
