// Sending a file the way a user does: the shown terminal window's Re-Send and the real kpsend
// process, beside a bare client that does the same handshake, in one run. Medians of five rounds.
//   send_file_bench [lines]     full report (run under X with a window manager for the figures)
//   send_file_bench --check     alternates the window's Re-Send and the bare client over 2,000
//                               lines; exits 1 when the window's median time is over 1.2 times
//                               the bare client's
#include "BenchSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 5;

std::vector<std::string> Lines(int count) {
    std::vector<std::string> lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(": w" + std::to_string(i) + " " + std::to_string(i) + " dup + ;");
    return lines;
}

ChildUsage Kpsend(const std::string& device, const std::string& settings, const std::string& file) {
    ChildUsage u = RunMeasured({KPSEND_PATH, "--port", device, "--settings", settings, file});
    if (u.status != 0) std::fprintf(stderr, "kpsend exited %d\n", u.status);
    return u;
}

double BareSeconds(const std::string& device, const std::vector<std::string>& lines) {
    double rate = BareClientRate(device, lines);
    return rate > 0 ? static_cast<double>(lines.size()) / rate : 0;
}

} // namespace

int main(int argc, char* argv[]) {
    const bool check = argc > 1 && std::strcmp(argv[1], "--check") == 0;
    const int count = !check && argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    PrepareProgramFolder(folder);
    const std::vector<std::string> lines = Lines(count);
    const std::string file = WriteLines(folder + "rate.fth", lines);
    const std::string one = WriteLines(folder + "one.fth", Lines(1));

    // The window's board, the bare client's and kpsend's: each pty has one reader at a time.
    Answerer windowBoard(0), board(0), slowWindowBoard(50);
    setenv("KELPOTERM_PORTS", ("COM99=" + windowBoard.slave + ";COM98=" + slowWindowBoard.slave).c_str(), 1);
    QApplication app(argc, argv);
    PrintPlatform();
    ShownWindow window(folder);
    if (!window.Ready("COM99")) return 2;
    window.ReSend(one); // the first write of a run waits for the transmitter; later ones do not

    std::vector<double> bare, shown, ratio, shownCpu, kpsendWall, kpsendFixed, kpsendRatio, kpsendStreamCpu;
    for (int round = 0; round < Rounds; ++round) {
        double b = BareSeconds(board.slave, lines);
        double cpu0 = CpuSeconds();
        double w = window.ReSend(file);
        if (b > 0 && w > 0) {
            bare.push_back(b);
            shown.push_back(w);
            ratio.push_back(w / b);
            shownCpu.push_back(CpuSeconds() - cpu0);
        }
        if (check) continue;
        ChildUsage fixed = Kpsend(board.slave, folder, one);
        ChildUsage all = Kpsend(board.slave, folder, file);
        if (fixed.status == 0 && all.status == 0 && b > 0) {
            kpsendFixed.push_back(fixed.wall);
            kpsendWall.push_back(all.wall);
            kpsendRatio.push_back(all.wall / b);
            kpsendStreamCpu.push_back(all.Cpu());
        }
    }
    std::printf("%d lines to a board answering at once, medians of %d rounds:\n", count, Rounds);
    std::printf("  bare client                 %8.1f ms\n", Median(bare) * 1e3);
    std::printf("  window Re-Send (shown)      %8.1f ms  %.2fx the bare client, CPU %.0f ms\n",
                Median(shown) * 1e3, Median(ratio), Median(shownCpu) * 1e3);
    if (check) {
        const bool ok = !ratio.empty() && Median(ratio) <= 1.2;
        std::printf("check: window within 1.2x of the bare client: %s\n", ok ? "yes" : "NO");
        return ok ? 0 : 1;
    }
    std::printf("  kpsend, whole run           %8.1f ms  %.2fx the bare client, CPU %.0f ms\n",
                Median(kpsendWall) * 1e3, Median(kpsendRatio), Median(kpsendStreamCpu) * 1e3);
    std::printf("  kpsend, 1-line run          %8.1f ms  (start, port open and close, exit)\n",
                Median(kpsendFixed) * 1e3);

    // Waiting: a board that answers each line after 50 ms. kpsend's fixed cost is taken out by
    // a one-line run beside it.
    const std::vector<std::string> few = Lines(40);
    const std::string fewFile = WriteLines(folder + "few.fth", few);
    std::vector<double> windowCpu, kpsendCpu;
    if (!ConnectWindow(window.p.term, window.p.serial, "COM98")) return 2;
    Answerer slow(50);
    for (int round = 0; round < Rounds; ++round) {
        double cpu0 = CpuSeconds();
        double w = window.ReSend(fewFile);
        if (w > 0) windowCpu.push_back((CpuSeconds() - cpu0) / w * 100.0);
        ChildUsage fixed = Kpsend(slow.slave, folder, one);
        ChildUsage all = Kpsend(slow.slave, folder, fewFile);
        if (fixed.status == 0 && all.status == 0)
            kpsendCpu.push_back((all.Cpu() - fixed.Cpu()) / (all.wall - fixed.wall) * 100.0);
    }
    std::printf("%zu lines to a board answering after 50 ms, CPU while waiting, medians:\n", few.size());
    std::printf("  window                      %8.2f %% of a core\n", Median(windowCpu));
    std::printf("  kpsend                      %8.2f %% of a core (its 1-line run taken out)\n",
                Median(kpsendCpu));

    const std::string big = WriteLines(folder + "big.fth", Lines(100000));
    std::vector<double> peak, wall;
    long floorKb = 0;
    for (int round = 0; round < Rounds; ++round) {
        ChildUsage u = Kpsend(board.slave, folder, big);
        if (u.status != 0) continue;
        peak.push_back(static_cast<double>(u.peakKb) / 1024.0);
        wall.push_back(u.wall);
        floorKb = u.floorKb;
    }
    std::printf("kpsend, 100,000 lines to a board answering at once, medians:\n");
    std::printf("  %.2f s, its own peak memory %.1f MB (the measuring parent: %.1f MB)\n", Median(wall),
                Median(peak), static_cast<double>(floorKb) / 1024.0);
    return 0;
}
