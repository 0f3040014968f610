#pragma once
#include <string>

// The board's end of a pseudo-terminal. The master is non-blocking. The board keeps a slave
// descriptor of its own open for its whole life: reading the master then never fails with EIO
// while no host has the port open, so a host may come and go as it likes.
class Pty {
public:
    Pty(); // throws std::system_error
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    int Master() const { return master_; }
    int Slave() const { return slave_; }
    const std::string& SlavePath() const { return slavePath_; }

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};
