#include "platform/qt/PortClaim.h"

#include <QByteArray>
#include <cctype>
#include <cstdlib>
#ifndef _WIN32
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifndef _WIN32
// A folder only this user can reach: no other user can hold a claim or plant a link there.
bool OwnFolder(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() &&
           (st.st_mode & 077) == 0;
}

// The session's runtime folder; without one (a CI job, cron) a folder of our own in /tmp. Qt's
// own lookup would warn on stderr at every use there.
std::string ClaimFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime && OwnFolder(runtime))
        return runtime;
    const std::string folder = "/tmp/kelpoterm-" + std::to_string(::getuid());
    ::mkdir(folder.c_str(), 0700);
    return OwnFolder(folder) ? folder : std::string();
}

std::string ClaimFile(const std::string& hostAndPort) {
    static const std::string folder = ClaimFolder();
    if (folder.empty()) return {};
    std::string key;
    for (char c : hostAndPort)
        key += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const QByteArray hex = QByteArray::fromStdString(key).toHex();
    return folder + "/kelpoterm-port-" + hex.toStdString() + ".lock";
}
#endif

} // namespace

PortClaim::PortClaim(const std::string& hostAndPort) {
#ifndef _WIN32
    const std::string file = ClaimFile(hostAndPort);
    if (file.empty()) return;
    fd_ = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    // A look at the claims holds its lock for an instant only.
    while (fd_ >= 0 && ::flock(fd_, LOCK_SH) != 0 && errno == EINTR) {
    }
#else
    (void)hostAndPort;
#endif
}

PortClaim::~PortClaim() {
#ifndef _WIN32
    if (fd_ >= 0) ::close(fd_);
#endif
}

bool PortClaim::Held(const std::string& hostAndPort) {
#ifndef _WIN32
    const std::string file = ClaimFile(hostAndPort);
    if (file.empty()) return false;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
#else
    (void)hostAndPort;
    return false;
#endif
}
