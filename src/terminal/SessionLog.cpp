#include "terminal/SessionLog.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

SessionLog::~SessionLog() {
    Close();
}

bool SessionLog::Open(const std::string& path, std::string* problem) {
    Close();
    std::error_code ec;
    std::filesystem::path p(path);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) {
        if (problem) *problem = "Cannot write the session log " + path + ": " + std::strerror(errno);
        return false;
    }
    path_ = path;
    received_ = Direction('<');
    sent_ = Direction('>');
    return true;
}

void SessionLog::Close() {
    if (!file_) return;
    for (Direction* d : {&sent_, &received_})
        if (d->inLine) WriteLine(*d);
    std::fclose(file_);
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
        if (!d.inLine) {
            d.inLine = true;
            d.startedMs = msOfDay;
        }
        if (ch == '\r' || lf) {
            d.afterCr = ch == '\r';
            WriteLine(d);
            continue;
        }
        AppendShown(d.line, static_cast<unsigned char>(ch));
        if (d.line.size() >= LongestLine) WriteLine(d);
    }
}

void SessionLog::WriteLine(Direction& d) {
    std::string out = TimeOfDay(d.startedMs);
    out += ' ';
    out += d.mark;
    if (!d.line.empty()) out += ' ';
    out += d.line;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), file_);
    std::fflush(file_);
    d.line.clear();
    d.inLine = false;
}

std::string SessionLog::TimeOfDay(std::int64_t msOfDay) {
    msOfDay %= 24 * 3600 * 1000;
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
    if (c == '\t' || (c >= 32 && c != 127)) {
        out += static_cast<char>(c);
        return;
    }
    out += '<';
    out += c == 127 ? "DEL" : names[c];
    out += '>';
}
