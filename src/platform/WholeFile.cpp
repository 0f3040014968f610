/*
 * Reads and writes files as a whole, with a message for the user when that fails. A read refuses
 * anything but a regular file and anything above the caller's limit. A write puts the data into a
 * temporary file beside the target, flushes it to the disk and renames it over the target, so a
 * failure before the rename leaves the old content in place. The POSIX half also follows links,
 * carries over the old file's mode and clears away temporaries that earlier writes left; the
 * Windows half does the same core steps with the C runtime and std::filesystem.
 */
#include "platform/WholeFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <share.h>
#include <sys/stat.h>
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <ctime>

namespace fs = std::filesystem;

namespace {

std::string Quoted(const std::string& path) {
    return "\"" + FileNameText(path) + "\"";
}

// Exact multiples of a megabyte are shown as such, 2097152 as "2 MB"; 1500 stays "1500 bytes".
std::string SizeText(std::size_t bytes) {
    if (bytes % (1024u * 1024u) == 0) return std::to_string(bytes / (1024u * 1024u)) + " MB";
    return std::to_string(bytes) + " bytes";
}

WholeFileRead Failed(WholeFileRead::Status status, std::string error) {
    WholeFileRead r;
    r.status = status;
    r.error = std::move(error);
    return r;
}

WholeFileRead TooLarge(const std::string& path, std::size_t limit) {
    return Failed(WholeFileRead::Status::TooLarge,
                  "The file " + Quoted(path) + " is larger than " + SizeText(limit) + " and was not read");
}

WholeFileRead NotRegular(const std::string& path) {
    return Failed(WholeFileRead::Status::NotRegular,
                  "The file " + Quoted(path) + " is not a regular file and was not read");
}

} // namespace

// The exclusive flag makes the check for an existing name and the creation one step, so no other
// process can slip a file in between. Returns nullptr on failure; otherwise the caller closes the
// stream.
std::FILE* CreateExclusive(const std::string& path) {
#ifdef _WIN32
    // Some C runtimes of Windows reject fopen's "x"; the open flags say the same everywhere.
    int fd = -1;
    if (_sopen_s(&fd, path.c_str(), _O_CREAT | _O_EXCL | _O_WRONLY | _O_BINARY, _SH_DENYRW,
                 _S_IREAD | _S_IWRITE) != 0)
        return nullptr;
    std::FILE* f = _fdopen(fd, "wb");
    if (!f) _close(fd);
    return f;
#else
    int fd = ::open(path.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    std::FILE* f = ::fdopen(fd, "wb");
    // The descriptor is ours to close only while no stream has taken it over; after that fclose
    // does it.
    if (!f) ::close(fd);
    return f;
#endif
}

bool StripUtf8Bom(std::string& text) {
    if (text.compare(0, 3, Utf8Bom) != 0) return false;
    text.erase(0, 3);
    return true;
}

// Turns UTF-8 into one byte per character for the messages. Code points up to FF become that byte,
// so C3 A9 gives E9; higher ones become '?', as E2 82 AC does. A stray continuation byte or a
// sequence cut off by the end of the path is passed through as it is.
std::string FileNameText(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string out;
    out.reserve(path.size());
    const auto* p = reinterpret_cast<const unsigned char*>(path.data());
    const std::size_t n = path.size();
    for (std::size_t i = 0; i < n;) {
        unsigned char b = p[i];
        // C0 and C1 get length 1, because they could only begin overlong two-byte forms.
        std::size_t length = b >= 0xF0 && b <= 0xF4 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 1;
        // The check of i + length against n also keeps the loop below from reading past the end of
        // the path.
        if (b < 0x80 || length == 1 || i + length > n) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The mask leaves the lead byte's payload bits, and each further byte adds six: C3 & 1F is
        // 3, shifted to C0, and A9 adds 29, which makes E9.
        std::uint32_t cp = b & (length == 2 ? 0x1Fu : length == 3 ? 0x0Fu : 0x07u);
        bool valid = true;
        for (std::size_t k = 1; k < length; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) valid = false;
            cp = (cp << 6) | (p[i + k] & 0x3Fu);
        }
        // Overlong forms and surrogates are no characters.
        if (valid && ((length == 3 && cp < 0x800) || (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
                      (cp >= 0xD800 && cp <= 0xDFFF)))
            valid = false;
        if (!valid) {
            out += static_cast<char>(b);
            // Only the lead byte is used up, so a valid character right after a broken sequence is
            // still decoded.
            ++i;
            continue;
        }
        out += cp <= 0xFF ? static_cast<char>(cp) : '?';
        i += length;
    }
    return out;
#endif
}

#ifndef _WIN32

namespace {

std::string ErrnoText(int error) {
    return std::strerror(error);
}

// A write may take only part of the data or be interrupted by a signal, so the loop goes on from
// where the last one stopped. Empty data succeeds without a call.
bool WriteAll(int fd, const std::string& data) {
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

mode_t NewFileMode() {
    // The mask can only be read by setting it, so it is put back at once. It belongs to the whole
    // process, not to this thread.
    mode_t mask = ::umask(0);
    ::umask(mask);
    // The mode an ordinary create would give: a mask of 022 makes 0644.
    return 0666 & ~mask;
}

// Makes the rename itself durable; a failure here changes nothing about the file's content.
void SyncFolder(const std::string& dir) {
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

} // namespace

WholeFileRead ReadWholeFile(const std::string& path, std::size_t limit) {
    // Looked at before it is opened: opening a device can have effects of its own (a serial
    // port's DTR line, a tape rewinding), and opening a FIFO waits for a writer.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return Failed(WholeFileRead::Status::Missing, "The file " + Quoted(path) + " does not exist");
        return Failed(WholeFileRead::Status::Unreadable,
                      "Cannot read " + Quoted(path) + ": " + ErrnoText(error));
    }
    if (!S_ISREG(st.st_mode)) return NotRegular(path);
    if (static_cast<std::uintmax_t>(st.st_size) > limit) return TooLarge(path, limit);

    // Should the name have become a FIFO or a terminal since the look, O_NONBLOCK keeps the open
    // from waiting and O_NOCTTY keeps the terminal from becoming the controlling one.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        return Failed(WholeFileRead::Status::Unreadable,
                      "Cannot read " + Quoted(path) + ": " + ErrnoText(error));
    }
    // The name may have been swapped for something else between the look and the open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return NotRegular(path);
    }
    WholeFileRead r;
    // One byte more than the reported size lets an unchanged file reach its end without the buffer
    // growing: for 10 bytes the buffer is 11, and the second read returns 0. At the limit, that
    // extra byte tells a file that is too large from one that just fits.
    r.data.resize(std::min<std::size_t>(static_cast<std::size_t>(st.st_size), limit) + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == r.data.size()) {
            if (have > limit) break;
            // Reached when the file holds more than its reported size, as files under /proc that
            // report 0 do. The buffer then goes from 1 to 4098 bytes, but never beyond limit + 1.
            r.data.resize(std::min(limit + 1, have * 2 + 4096));
        }
        ssize_t n = ::read(fd, &r.data[have], r.data.size() - have);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Kept before close, which may change errno.
            int error = errno;
            ::close(fd);
            return Failed(WholeFileRead::Status::Unreadable,
                          "Cannot read " + Quoted(path) + ": " + ErrnoText(error));
        }
        if (n == 0) break;
        have += static_cast<std::size_t>(n);
    }
    ::close(fd);
    if (have > limit) return TooLarge(path, limit);
    r.data.resize(have);
    r.status = WholeFileRead::Status::Ok;
    return r;
}

// Clears what interrupted writes of this path left, such as .KelpoTED.ini.a1B2c3 for KelpoTED.ini.
// Only regular files of our own user, unmodified for at least a minute, are removed, so that a
// write another process has just begun keeps its temporary. Failures are passed over, as the write
// does not depend on this.
void RemoveLeftoverTemporaries(const std::string& path) {
    const fs::path t(path);
    const std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
    const std::string prefix = "." + t.filename().string() + ".";
    DIR* folder = ::opendir(dir.c_str());
    if (!folder) return;
    const std::time_t settled = std::time(nullptr) - 60;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // mkostemp's six letters and digits.
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!std::all_of(name.begin() + static_cast<std::ptrdiff_t>(prefix.size()), name.end(),
                         [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }))
            continue;
        struct stat st {};
        // A link is judged as itself and not by its target, so it fails the regular-file test
        // below.
        if (::fstatat(::dirfd(folder), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || st.st_mtime > settled) continue;
        ::unlinkat(::dirfd(folder), entry->d_name, 0);
    }
    ::closedir(folder);
}

// Returns nothing on success, otherwise the message to show.
std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& data) {
    std::string target = path;
    struct stat old {};
    bool exists = false;
    struct stat lst {};
    // lstat sees a link itself, stat what it leads to. A missing file is no error and will be
    // created; a link to nothing is refused.
    if (::lstat(path.c_str(), &lst) == 0) {
        if (S_ISLNK(lst.st_mode)) {
            if (::stat(path.c_str(), &old) != 0)
                return "Cannot write " + Quoted(path) + ": it is a link to nothing";
            if (!S_ISREG(old.st_mode))
                return "Cannot write " + Quoted(path) +
                       ": it is a link to something that is not a regular file";
            // Renaming over the link would replace the link with a plain file, so the write goes
            // to the file it leads to.
            char* real = ::realpath(path.c_str(), nullptr);
            if (!real) return "Cannot write " + Quoted(path) + ": " + ErrnoText(errno);
            target = real;
            std::free(real);
        } else if (!S_ISREG(lst.st_mode)) {
            return "Cannot write " + Quoted(path) + ": it is not a regular file";
        } else {
            old = lst;
        }
        exists = true;
    } else if (errno != ENOENT) {
        return "Cannot write " + Quoted(path) + ": " + ErrnoText(errno);
    }
    // A file without any write permission was protected on purpose, even from root.
    if (exists && (::access(target.c_str(), W_OK) != 0 || (old.st_mode & 0222) == 0))
        return "Cannot write " + Quoted(target) + ": the file is read-only";

    RemoveLeftoverTemporaries(target);
    fs::path t(target);
    std::string dir = t.has_parent_path() ? t.parent_path().string() : std::string(".");
    // In the target's own folder, because rename cannot cross from one file system to another.
    std::string tmpl = dir + "/." + t.filename().string() + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return "Cannot write " + Quoted(target) +
               ": cannot create a temporary file beside it: " + ErrnoText(errno);
    const std::string& temp = tmpl;

    bool ok = true;
    if (exists) {
        // Owner first: changing it may clear the set-id bits that the mode then restores. Only
        // root may give a file away; anyone may keep a group they belong to.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid())
            if (::fchown(fd, old.st_uid, old.st_gid) != 0)
                (void)!::fchown(fd, static_cast<uid_t>(-1), old.st_gid);
        // mkostemp creates the file as 0600, so the mode has to be set either way. Unlike a
        // refused change of owner, a failure here stops the write.
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    } else {
        ok = ::fchmod(fd, NewFileMode()) == 0;
    }
    ok = ok && WriteAll(fd, data);
    // The data must be on the disk before the rename, or a crash could leave the target's name on
    // a file with missing content.
    ok = ok && ::fsync(fd) == 0;
    int writeError = errno;
    // The close stands first so that it runs even after a failure; the other way round, && would
    // skip it and leak the descriptor.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(temp.c_str(), target.c_str()) == 0) {
        SyncFolder(dir);
        return std::nullopt;
    }
    // Still ok here means that only the rename failed, so its errno is the one to report, taken
    // before unlink can change it.
    if (ok) writeError = errno;
    ::unlink(temp.c_str());
    return (ok ? "Cannot replace " : "Cannot write ") + Quoted(target) + ": " + ErrnoText(writeError);
}

#else // _WIN32

// Not yet on Windows: whose a file is needs the security API there.
void RemoveLeftoverTemporaries(const std::string&) {}

WholeFileRead ReadWholeFile(const std::string& path, std::size_t limit) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    // Asked before ec, which can be set for a missing file too.
    if (st.type() == fs::file_type::not_found)
        return Failed(WholeFileRead::Status::Missing, "The file " + Quoted(path) + " does not exist");
    if (ec) return Failed(WholeFileRead::Status::Unreadable, "Cannot read " + Quoted(path));
    if (!fs::is_regular_file(st)) return NotRegular(path);
    std::ifstream in(path, std::ios::binary);
    if (!in) return Failed(WholeFileRead::Status::Unreadable, "Cannot read " + Quoted(path));
    WholeFileRead r;
    // Room for one byte above the limit: if that gets filled, the file is too large.
    r.data.resize(limit + 1);
    in.read(r.data.data(), static_cast<std::streamsize>(r.data.size()));
    // A file shorter than the buffer sets the end and fail flags but not bad; that is the usual
    // case, and gcount tells how much came.
    if (in.bad()) return Failed(WholeFileRead::Status::Unreadable, "Cannot read " + Quoted(path));
    std::size_t have = static_cast<std::size_t>(in.gcount());
    if (have > limit) return TooLarge(path, limit);
    r.data.resize(have);
    r.status = WholeFileRead::Status::Ok;
    return r;
}

std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& data) {
    fs::path target(path);
    std::error_code ec;
    if (fs::exists(target, ec)) {
        if (!fs::is_regular_file(target, ec))
            return "Cannot write " + Quoted(path) + ": it is not a regular file";
        if ((fs::status(target, ec).permissions() & fs::perms::owner_write) == fs::perms::none)
            return "Cannot write " + Quoted(path) + ": the file is read-only";
    }
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    std::FILE* f = nullptr;
    fs::path temp;
    // A name already taken makes CreateExclusive fail, and the next round draws another number.
    for (int attempt = 0; attempt < 100 && !f; ++attempt) {
        temp = dir / ("." + target.filename().string() + "." + std::to_string(rd()));
        f = CreateExclusive(temp.string()); // never an existing name
    }
    if (!f) return "Cannot write " + Quoted(path) + ": cannot create a temporary file beside it";
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    // fflush hands the stream's buffer to the system and _commit sends it on to the disk, so their
    // order matters.
    ok = (std::fflush(f) == 0) && ok;
    ok = ok && _commit(_fileno(f)) == 0;
    // Closed whatever happened before, and ahead of the rename, which Windows refuses while the
    // file is open this way.
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        fs::rename(temp, target, ec);
        if (!ec) return std::nullopt;
    }
    std::error_code ignore;
    fs::remove(temp, ignore);
    return (ok ? "Cannot replace " : "Cannot write ") + Quoted(path);
}

#endif
