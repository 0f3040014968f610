/*
 * Writes a session's traffic to an append-only text file as time-stamped lines. Received and Sent
 * each feed their own Direction, which gathers bytes until a CR, an LF or the length cap;
 * WriteLine then formats the line and Write puts it out. A null file_ means no log is open: Feed
 * and Event then do nothing. A failed write or the size limit ends in Stop, which closes the file
 * and keeps the reason.
 */
#include "terminal/SessionLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

SessionLog::~SessionLog() {
    Close();
}

namespace {
// Room kept below the limit for the line that says the log stopped.
constexpr std::uint64_t NoticeRoom = 96;
} // namespace

// The log already open is closed first, even when the new one then fails. On failure file_ is null
// and the reason goes to problem, if given.
bool SessionLog::Open(const std::string& path, std::string* problem) {
    Close();
    stopReason_.clear();
    const auto fail = [&](const std::string& why) {
        if (problem) *problem = "Cannot write the session log " + path + ": " + why;
        return false;
    };
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
#ifdef _WIN32
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) return fail(std::strerror(errno));
#else
    // Not blocking: a FIFO that nobody reads would hold the program in the open for good.
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return fail(errno == ENXIO ? "nothing reads from it" : std::strerror(errno));
    // A FIFO stays non-blocking: a reader that stops reading (a pager held, a stopped process)
    // would otherwise hold the program in a write once the pipe is full.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    file_ = ::fdopen(fd, "ab");
    if (!file_) {
        // Saved first, as close may overwrite errno.
        const int e = errno;
        ::close(fd);
        return fail(std::strerror(e));
    }
#endif
    // Only a regular file has a size to count; a FIFO or device starts from 0.
    const auto size = std::filesystem::is_regular_file(p, ec) ? std::filesystem::file_size(p, ec) : 0;
    size_ = ec ? 0 : size;
    // With a limit of 1048576 bytes, a file of 1048480 still opens and one of 1048481 is refused.
    if (size_ + NoticeRoom > limit_) {
        std::fclose(file_);
        file_ = nullptr;
        return fail("it has reached its size limit of " + SizeText(limit_));
    }
    path_ = path;
    received_ = Direction('<');
    sent_ = Direction('>');
    return true;
}

void SessionLog::Close() {
    // Unfinished lines are written too. file_ is tested each time round because WriteLine may stop
    // the log.
    for (Direction* d : {&sent_, &received_})
        if (file_ && d->inLine) WriteLine(*d);
    if (file_) std::fclose(file_);
    file_ = nullptr;
}

void SessionLog::Received(const std::string& bytes, std::int64_t msOfDay) {
    Feed(received_, bytes, msOfDay);
}

void SessionLog::Sent(const std::string& bytes, std::int64_t msOfDay) {
    Feed(sent_, bytes, msOfDay);
}

void SessionLog::Event(const std::string& what, std::int64_t msOfDay) {
    if (!file_) return;
    // A Direction of its own, so that a sent line still being gathered is not disturbed.
    Direction event(sent_.mark);
    event.line = "<" + what + ">";
    event.startedMs = msOfDay;
    WriteLine(event);
}

void SessionLog::Feed(Direction& d, const std::string& bytes, std::int64_t msOfDay) {
    if (!file_) return;
    for (char ch : bytes) {
        const bool lf = ch == '\n';
        if (lf && d.afterCr) {
            d.afterCr = false; // the second half of a CR LF split across reads, or not split
            continue;
        }
        d.afterCr = false;
        // A line carries the time of its first byte, not of its end.
        if (!d.inLine) {
            d.inLine = true;
            d.startedMs = msOfDay;
        }
        if (ch == '\r' || lf) {
            d.afterCr = ch == '\r';
            WriteLine(d);
        } else {
            AppendShown(d.line, static_cast<unsigned char>(ch));
            // A control byte adds up to five characters, so a line may run four past LongestLine.
            if (d.line.size() >= LongestLine) WriteLine(d);
        }
        if (!file_) return; // stopped
    }
}

void SessionLog::WriteLine(Direction& d) {
    // "ok" received at 3661001 ms becomes "01:01:01.001 < ok".
    std::string out = TimeOfDay(d.startedMs);
    out += ' ';
    out += d.mark;
    if (!d.line.empty()) out += ' ';
    out += d.line;
    out += '\n';
    d.line.clear();
    d.inLine = false;
    // The line that no longer fits is dropped and the notice takes the reserved room. If Write
    // fails it has already called Stop, which must not run again on a null file_.
    if (size_ + out.size() + NoticeRoom > limit_) {
        // The event form, so that a reader of the log sees why it ends here.
        if (Write(TimeOfDay(d.startedMs) + " > <session log stopped: size limit of " + SizeText(limit_) +
                  " reached>\n"))
            Stop("Session log stopped: " + path_ + " has reached its size limit of " + SizeText(limit_));
        return;
    }
    Write(out);
}

bool SessionLog::Write(const std::string& text) {
    // Flushed line by line, so an error shows up here and size_ counts only what went out.
    if (std::fwrite(text.data(), 1, text.size(), file_) == text.size() && std::fflush(file_) == 0) {
        size_ += text.size();
        return true;
    }
    const int e = errno;
    // A full FIFO, left non-blocking by Open, ends here.
    if (e == EAGAIN || e == EWOULDBLOCK)
        Stop("Session log stopped: what reads " + path_ + " does not keep up");
    else
        Stop("Session log stopped: cannot write " + path_ + ": " + std::strerror(e));
    return false;
}

// Needs an open file. The fresh Directions drop half-gathered lines.
void SessionLog::Stop(const std::string& reason) {
    std::fclose(file_);
    file_ = nullptr;
    stopReason_ = reason;
    received_ = Direction('<');
    sent_ = Direction('>');
}

std::string SessionLog::SizeText(std::uint64_t bytes) {
    // Larger units only for exact multiples: 2048 gives "2 kB", 1536 gives "1536 bytes".
    if (bytes >= (1u << 20) && bytes % (1u << 20) == 0) return std::to_string(bytes >> 20) + " MB";
    if (bytes >= 1024 && bytes % 1024 == 0) return std::to_string(bytes >> 10) + " kB";
    return std::to_string(bytes) + " bytes";
}

std::string SessionLog::TimeOfDay(std::int64_t msOfDay) {
    msOfDay %= 24 * 3600 * 1000;
    // The remainder keeps its sign: -1 becomes 86399999, shown as "23:59:59.999".
    if (msOfDay < 0) msOfDay += 24 * 3600 * 1000;
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", static_cast<int>(msOfDay / 3600000),
                  static_cast<int>(msOfDay / 60000 % 60), static_cast<int>(msOfDay / 1000 % 60),
                  static_cast<int>(msOfDay % 1000));
    return buf;
}

std::string SessionLog::DefaultName(int year, int month, int day, int hour, int minute, int second) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "kelpoterm-%04d%02d%02d-%02d%02d%02d.log", year, month, day, hour, minute,
                  second);
    return buf;
}

void SessionLog::AppendShown(std::string& out, unsigned char c) {
    static const char* const names[32] = {"NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL",
                                          "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO",  "SI",
                                          "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB",
                                          "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS",  "US"};
    // Bytes from 128 up pass unchanged, so UTF-8 text survives; the unsigned type keeps them from
    // becoming negative indexes.
    if (c == '\t' || (c >= 32 && c != 127)) {
        out += static_cast<char>(c);
        return;
    }
    out += '<';
    out += c == 127 ? "DEL" : names[c];
    out += '>';
}
