#pragma once
// A simulated board (kpboard) started for one test: its pseudo-terminal's path is known once
// the constructor returns; the destructor ends it.
#include <string>
#include <sys/types.h>
#include <vector>

class BoardProcess {
public:
    explicit BoardProcess(const std::vector<std::string>& options = {});
    ~BoardProcess();
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    const std::string& Path() const { return path_; }
    // With --listen: the board's network port, rfc2217://127.0.0.1:PORT.
    const std::string& Url() const { return url_; }
    pid_t Pid() const { return pid_; }
    void Kill(); // ends the board at once, as a pulled cable would
    // Waits for the board to end by itself; its exit status, or -1 when it did not end in time.
    int WaitExit(int timeoutMs);
    int Stdin() const { return stdin_; }
    void CloseStdin();

private:
    pid_t pid_ = -1;
    int stdin_ = -1, stdout_ = -1;
    std::string ReadLine(); // of its output; empty when none comes in time
    std::string path_, url_;
};
