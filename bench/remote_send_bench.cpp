// What the network path costs: the same file sent by kpsend to the simulated board through its
// pseudo-terminal, through ser2net's raw TCP port and through its telnet port with RFC 2217,
// each once a round, in one run; ser2net with its defaults and with chardelay off. Then the
// file to eight boards at once (one kpsend, eight ports) against one board alone.
//   remote_send_bench [LINES] [ROUNDS]
#include "BenchSupport.h"
#include "support/BoardProcess.h"
#include "support/Ser2net.h"

#include <QApplication>
#include <QTemporaryDir>
#include <map>

namespace {

std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    for (int i = 1; i <= count; ++i)
        lines.push_back(std::to_string(i) + " dup * drop \\ line " + std::to_string(i));
    return lines;
}

} // namespace

int main(int argc, char* argv[]) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    QApplication app(argc, argv);
    PrintPlatform();
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    PrepareProgramFolder(folder);
    const std::string file = WriteLines(folder + "rate.fth", Lines(count));

    BoardProcess board({"--no-stdin"});
    QDir(dir.path()).mkpath("default");
    QDir(dir.path()).mkpath("nodelay");
    Ser2net plain(folder + "default", board.Path());
    Ser2net quick(folder + "nodelay", board.Path(), "    chardelay: false\n");
    const std::vector<std::pair<std::string, std::string>> paths = {
        {"local pty", board.Path()},
        {"ser2net raw", plain.SocketUrl()},
        {"ser2net rfc2217", plain.Rfc2217Url()},
        {"ser2net raw, chardelay off", quick.SocketUrl()},
        {"ser2net rfc2217, chardelay off", quick.Rfc2217Url()},
    };
    std::map<std::string, std::vector<double>> walls;
    int retries = 0;
    for (int round = 0; round < rounds; ++round)
        for (const auto& [name, port] : paths) {
            ChildUsage u;
            // ser2net lets the device go a moment after the last connection ended; a connection
            // in that moment is told the device is in use.
            for (int attempt = 0; attempt < 5; ++attempt) {
                u = RunMeasured(
                    {KPSEND_PATH, "--settings", folder, "--port", port, "--baud", "115200", file});
                if (u.status == 0) break;
                ++retries;
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
            }
            if (u.status != 0) {
                std::fprintf(stderr, "%s: kpsend ended with %d\n", name.c_str(), u.status);
                return 2;
            }
            walls[name].push_back(u.wall);
        }
    std::printf("%d lines to kpboard (gforth) with kpsend, %d rounds, medians of wall time per run\n", count,
                rounds);
    const double local = Median(walls["local pty"]);
    for (const auto& [name, port] : paths) {
        const double wall = Median(walls[name]);
        std::printf("  %-32s %7.3f s  %8.0f lines/s  %5.2fx local\n", name.c_str(), wall, count / wall,
                    wall / local);
    }
    if (retries)
        std::printf("  (%d runs repeated: the device was still held from the run before)\n", retries);

    constexpr int Boards = 8;
    std::vector<std::unique_ptr<BoardProcess>> many;
    std::vector<std::string> all{KPSEND_PATH, "--settings", folder, "--baud", "115200"};
    for (int i = 0; i < Boards; ++i) {
        many.push_back(std::make_unique<BoardProcess>(std::vector<std::string>{"--no-stdin"}));
        all.insert(all.end(), {"--port", many.back()->Path()});
    }
    all.push_back(file);
    std::vector<double> one, eight;
    for (int round = 0; round < rounds; ++round) {
        ChildUsage a = RunMeasured(
            {KPSEND_PATH, "--settings", folder, "--port", many[0]->Path(), "--baud", "115200", file});
        ChildUsage b = RunMeasured(all);
        if (a.status != 0 || b.status != 0) {
            std::fprintf(stderr, "several boards: kpsend ended with %d / %d\n", a.status, b.status);
            return 2;
        }
        one.push_back(a.wall);
        eight.push_back(b.wall);
    }
    std::printf("%d lines to %d kpboards at once (local ptys, one kpsend) against one board, medians of %d\n",
                count, Boards, rounds);
    std::printf("  one board     %7.3f s\n  %d boards      %7.3f s  %5.2fx one board's time\n", Median(one),
                Boards, Median(eight), Median(eight) / Median(one));
    return 0;
}
