#pragma once
#include <string>
#include <vector>

// The arguments of one board's run: everything given but the ports and --jobs, then its port.
std::vector<std::string> OneBoardArguments(const std::vector<std::string>& args, const std::string& port);

// Sends to several boards at once: runs `program` once per port, at most `jobs` at a time, each
// with OneBoardArguments, and passes on each line they print with "[PORT] " in front, standard
// output to standard output and standard error to standard error. A byte on interruptFd (a
// signal) starts no further board; SIGTERM is handed on to the runs. Returns the worst exit status.
int SendToEachBoard(const std::string& program, const std::vector<std::string>& args,
                    const std::vector<std::string>& ports, int jobs, int interruptFd);
