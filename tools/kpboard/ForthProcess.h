#pragma once
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

// How the Forth took one line.
struct ForthReply {
    bool accepted = true;
    std::string message; // gforth's text for the error
    std::string word;    // the word it failed on; may be empty
};

// What the Forth says on its control pipe: a line is done, or a running line wants the host's
// next byte (key) or to know whether there is one (key?); the last two wait for SendByte. Or
// its loop started again after an interrupt that came between lines.
struct ForthEvent {
    enum class Kind { Reply, KeyWanted, KeyQuery, Restarted } kind = Kind::Reply;
    ForthReply reply;
};

// gforth as a child process. gforth's own text interpreter does the work; a small Forth loop
// loaded at start only changes where lines come from (one per line on its stdin) and how the
// outcome is told: after each line it flushes what the line printed to stdout and then writes
// one record to a separate control pipe. Output and outcome never share a channel, so nothing
// a line prints can pass for a reply.
class ForthProcess {
public:
    ForthProcess(std::string gforth, std::size_t lineCapacity);
    ~ForthProcess();
    ForthProcess(const ForthProcess&) = delete;
    ForthProcess& operator=(const ForthProcess&) = delete;

    // Starts gforth and waits until its loop asks for the first line. Throws std::runtime_error.
    void Start(std::chrono::milliseconds timeout);
    // Ends gforth (politely first) and reaps it.
    void Stop();
    bool Running() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }

    // The line must hold no LF and at most lineCapacity bytes.
    void SendLine(std::string_view line);
    // As a ^C does on a board: the running line ends with gforth's "User interrupt".
    void Interrupt();
    // The answer to KeyWanted (the byte) or KeyQuery (non-zero: a byte is there).
    void SendByte(char byte);

    int OutputFd() const { return out_; }
    int ControlFd() const { return control_; }
    // Reads at most `size` bytes of output without blocking: the count, 0 when none is waiting,
    // -1 once gforth has closed its output.
    long ReadOutput(char* buffer, std::size_t size);
    // Appends what is waiting without blocking. False once gforth has closed the channel.
    bool ReadEvents(std::vector<ForthEvent>& events);

private:
    bool ReadRecords(std::vector<std::string>& records);

    std::string gforth_;
    std::size_t lineCapacity_;
    pid_t pid_ = -1;
    int in_ = -1, out_ = -1, control_ = -1;
    std::string controlBuffer_;
};
