#pragma once
#include <cstdint>
#include <optional>
#include <string>

// A port on another machine, named as pyserial-based tools name it: rfc2217://HOST:PORT (telnet
// with the serial line settings carried along) or socket://HOST:PORT (the bytes alone).
struct PortUrl {
    enum class Kind { Rfc2217, Socket };
    Kind kind = Kind::Socket;
    std::string host; // without the brackets of an IPv6 address
    std::uint16_t port = 0;
};

// Whether the name is meant as a network port (it starts with one of the two schemes, in any
// case), well formed or not.
bool IsPortUrl(const std::string& name);

// The parts of a network port name; nullopt when it is none or malformed (no host, a port that
// is no number from 1 to 65535, anything after the port).
std::optional<PortUrl> ParsePortUrl(const std::string& name);
