// Runs a program and prints what it cost on its own: wall time, CPU and peak resident memory.
//   child_usage PROGRAM [ARGS...]
// prints "status wall_s user_s sys_s peak_kb floor_kb" on standard output.
// The program's standard output goes to /dev/null, its standard error is passed through.
// A child's peak memory as the kernel reports it is at least the RSS of the process it was forked
// from (it is taken over at exec), so a large benchmark that measured its children itself would
// report its own size. This helper is small and does nothing else; the floor it adds is printed
// by the benchmarks beside the figure.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long OwnRssKb() {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(f);
    return kb;
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: child_usage PROGRAM [ARGS...]\n");
        return 2;
    }
    const long floorKb = OwnRssKb();
    auto start = std::chrono::steady_clock::now();
    pid_t pid = fork();
    if (pid < 0) return 2;
    if (pid == 0) {
        int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1);
        execv(argv[1], argv + 1);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return 2;
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    std::printf("%d %.6f %.6f %.6f %ld %ld\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1, wall,
                seconds(usage.ru_utime), seconds(usage.ru_stime), usage.ru_maxrss, floorKb);
    return 0;
}
