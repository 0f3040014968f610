#pragma once
#include <string>

// Which of our programs use a network port. ser2net with kickolduser gives a port to whoever
// connects last, so the window's reconnect would take the port back from a kpsend run that had
// just taken it, and end that run. While a program opens or has a network port it holds a
// shared lock on a file named after the port's host and number, in the user's runtime folder;
// a program that lost the port can see that another of ours has it now, and wait.
class PortClaim {
public:
    explicit PortClaim(const std::string& hostAndPort); // held from here
    ~PortClaim();
    PortClaim(const PortClaim&) = delete;
    PortClaim& operator=(const PortClaim&) = delete;

    // Whether a program holds a claim on the port (this one's own count too).
    static bool Held(const std::string& hostAndPort);

private:
    int fd_ = -1;
};
