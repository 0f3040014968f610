#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>

// A transcript of everything the board sent and everything the program sent it, one line of
// the board's or the program's per line of the file:
//     12:03:07.250 > 2 3 + .
//     12:03:07.262 < 2 3 + . 5  ok<ACK>
// A line is written, and flushed, when it ends, so a crash loses at most the line in progress.
// The file is appended to, never overwritten. Times are the local time of a line's first byte,
// given by the caller in milliseconds since midnight.
// A board that floods the line must not fill the disk: the file stops growing at a size limit,
// with a last line that says so. A write that fails (a full disk) closes the log too. Either
// way the reason is kept for the owner to tell, once.
class SessionLog {
public:
    SessionLog() = default;
    ~SessionLog();
    SessionLog(const SessionLog&) = delete;
    SessionLog& operator=(const SessionLog&) = delete;

    // Opens the file for appending, creating its folder. False, with the reason naming the file
    // in `problem`, when it cannot be opened or is at its size limit already; a log already open
    // is closed first.
    bool Open(const std::string& path, std::string* problem = nullptr);
    // The size, in bytes, past which the file does not grow; for the logs opened from now on.
    void SetLimit(std::uint64_t bytes) { limit_ = bytes; }
    std::uint64_t Limit() const { return limit_; }
    // Why the log stopped by itself since the last call (the limit reached, a failed write), or
    // empty; each reason is given once.
    std::string TakeStopReason() { return std::exchange(stopReason_, std::string()); }
    // Writes out the lines still in progress and closes the file.
    void Close();
    bool IsOpen() const { return file_ != nullptr; }
    const std::string& Path() const { return path_; }

    void Received(const std::string& bytes, std::int64_t msOfDay);
    void Sent(const std::string& bytes, std::int64_t msOfDay);
    // Something done on the line that is no text (a break): a sent line of its own, in brackets.
    void Event(const std::string& what, std::int64_t msOfDay);

    // "HH:MM:SS.mmm".
    static std::string TimeOfDay(std::int64_t msOfDay);
    // "kelpoterm-YYYYMMDD-HHMMSS.log".
    static std::string DefaultName(int year, int month, int day, int hour, int minute, int second);
    // How a byte stands in the file: printable ones and tabs as they are, control codes by
    // their ASCII names in angle brackets (<ACK>, <ENQ>, <BS>, <ESC> ...).
    static void AppendShown(std::string& out, unsigned char c);

    // A board that never ends a line still gets its text written, in pieces of this size.
    static constexpr std::size_t LongestLine = 4096;
    static constexpr std::uint64_t DefaultLimit = 100ull << 20;
    // "100 MB", "512 bytes".
    static std::string SizeText(std::uint64_t bytes);

private:
    struct Direction {
        explicit Direction(char m) : mark(m) {}
        char mark;
        std::string line;
        std::int64_t startedMs = 0;
        bool inLine = false;  // bytes of an unfinished line are held
        bool afterCr = false; // a LF now completes the CR that ended the last line
    };
    void Feed(Direction& d, const std::string& bytes, std::int64_t msOfDay);
    void WriteLine(Direction& d);
    bool Write(const std::string& text); // false when it failed: the log is closed
    void Stop(const std::string& reason);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::uint64_t limit_ = DefaultLimit;
    std::uint64_t size_ = 0; // of the file, what was there before included
    std::string stopReason_;
    Direction received_{'<'};
    Direction sent_{'>'};
};
