#pragma once
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// The command line of kpsend, the command-line sender.
struct SendCommandLine {
    std::optional<std::string> port; // "COMn", a device path or a network port's URL
    std::vector<std::string> ports;  // every --port given; more than one sends to each board
    std::optional<int> jobs;         // how many boards at once (all when not given)
    int waitPortSeconds = 0;         // how long a port that is not there yet is waited for
    std::optional<int> baud;
    bool simple = false;
    std::vector<std::string> libraries; // loaded before the first file, in this order
    bool noLibraryList = false;         // leave out what the library list window keeps
    std::optional<std::string> settingsFolder;
    bool debug = false;
    bool verbose = false;               // every file of a remembered folder told, not a count
    bool quiet = false;                 // the board's text is not written to standard output
    std::optional<std::string> logFile; // the session's transcript, as the window's log
    std::vector<std::string> expectNo;  // texts whose appearance from the board fails the run
    std::optional<int> replyTimeoutMs;  // instead of the transfer settings' reply time-out
    bool help = false;
    bool version = false;
    std::vector<std::string> files;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Arguments without the program's name. Throws UsageError naming what is wrong.
SendCommandLine ParseSendCommandLine(const std::vector<std::string>& args);

std::string SendUsageText();

// Exit statuses of kpsend.
namespace SendExit {
constexpr int Sent = 0;          // every file went to its end
constexpr int Refused = 1;       // the board refused a line, or a word is in no library
constexpr int NoAnswer = 2;      // time-out, or the port was lost
constexpr int Usage = 3;         // usage, settings, a file or the port could not be used
constexpr int Interrupted = 128; // plus the signal: 130 for Ctrl+C, 143 for SIGTERM
} // namespace SendExit
