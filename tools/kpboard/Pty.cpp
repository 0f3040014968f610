#include "Pty.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <termios.h>
#include <unistd.h>

namespace {

[[noreturn]] void Fail(const char* what) {
    throw std::system_error(errno, std::generic_category(), what);
}

} // namespace

Pty::Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0) Fail("posix_openpt");
    try {
        // gforth must not inherit either end, or the port would stay alive through it.
        if (fcntl(master_, F_SETFD, FD_CLOEXEC) != 0) Fail("fcntl");
        if (fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK) != 0) Fail("fcntl");
        if (grantpt(master_) != 0) Fail("grantpt");
        if (unlockpt(master_) != 0) Fail("unlockpt");
        const char* name = ptsname(master_);
        if (!name) Fail("ptsname");
        slavePath_ = name;

        slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (slave_ < 0) Fail("open slave");
        // grantpt leaves the terminal writable by the tty group (for write and wall); here a
        // written line runs in a Forth with SYSTEM, so only its owner may open it.
        if (fchmod(slave_, 0600) != 0) Fail("fchmod");
        // Raw, so no line discipline turns CR into LF, echoes, or eats control bytes. The
        // settings belong to the terminal, so a host that opens it without setting up its
        // own gets them too.
        termios tio{};
        if (tcgetattr(slave_, &tio) != 0) Fail("tcgetattr");
        cfmakeraw(&tio);
        if (tcsetattr(slave_, TCSANOW, &tio) != 0) Fail("tcsetattr");
    } catch (...) {
        if (slave_ >= 0) close(slave_);
        close(master_);
        throw;
    }
}

Pty::~Pty() {
    close(slave_);
    close(master_);
}
