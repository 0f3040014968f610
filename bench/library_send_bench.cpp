// Sends that use the library, through the shown terminal window and the real kpsend:
// - the cost of one fetched definition in files of 2,000 and 20,000 lines, beside the two round
//   trips the fetch adds on the wire (the definition and the failed line again);
// - a "// #libdir" of 10,000 library files: the longest time the window stops answering, and the
//   whole load beside kpsend's;
// - a 15 MB file that includes itself until the definition stack is full: kpsend's peak memory.
// Medians of five rounds. What kpsend writes to standard error is kept out of the output; a run
// that fails ends the benchmark with the end of it.
//   library_send_bench [fetch|libdir|include]   (run under X with a window manager)
#include "BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr int Rounds = 5;
constexpr int Fetches = 1000;

// A board with a dictionary: a line ": name ..." defines name; a line that uses an undefined word
// named x<digits> is answered with that word and ENQ, as a Forth answers an unknown word; "empty"
// forgets every definition. Every other line is echoed and answered " ok" and ACK at once.
struct DictionaryBoard : PtyBoard {
    DictionaryBoard()
        : PtyBoard([words = std::set<std::string>()](const std::string& line) mutable {
              std::string reply = line + " ok\r\n\x06";
              std::istringstream in(line);
              std::vector<std::string> tokens;
              for (std::string t; in >> t;)
                  tokens.push_back(t);
              if (tokens.size() == 1 && tokens[0] == "empty") words.clear();
              for (std::size_t t = 0; t < tokens.size(); ++t) {
                  const std::string& w = tokens[t];
                  bool named = t == 1 && tokens[0] == ":";
                  if (!named && w.size() > 1 && w[0] == 'x' && !words.contains(w))
                      return line + " " + w + "\x05";
              }
              if (tokens.size() > 1 && tokens[0] == ":") words.insert(tokens[1]);
              return reply;
          }) {}
};

// The kpsend runs a section times: what they write to standard error (the message pane's text,
// thousands of lines) is kept out of the figures. A run that ends otherwise than expected, or
// tells of an error, ends the benchmark with its last lines; the section ends with one line
// saying how its runs went.
class KpsendRuns {
public:
    // expectStatus 0: the run must end well and tell of no error; else it must end with that
    // status and tell `expectText`.
    ChildUsage Run(const std::vector<std::string>& args, int expectStatus = 0,
                   const char* expectText = nullptr) {
        std::vector<std::string> command{KPSEND_PATH};
        command.insert(command.end(), args.begin(), args.end());
        ChildUsage u = RunMeasured(command, &err_);
        ++runs_;
        std::string problem;
        if (u.status != expectStatus)
            problem = "exit " + std::to_string(u.status) + ", not " + std::to_string(expectStatus);
        else if (expectText && err_.find(expectText) == std::string::npos)
            problem = std::string("no \"") + expectText + "\"";
        else if (!expectText)
            for (const char* error : {"not found", "Cant ", "unreadable", "Time out", "aborting", "cannot"})
                if (err_.find(error) != std::string::npos) problem = std::string("it told \"") + error + "\"";
        if (!problem.empty()) {
            std::fprintf(stderr, "a kpsend run failed (%s); the end of its standard error:\n%s\n",
                         problem.c_str(), err_.substr(err_.size() > 2000 ? err_.size() - 2000 : 0).c_str());
            std::exit(1);
        }
        return u;
    }
    // What the last run wrote to standard error.
    const std::string& Err() const { return err_; }
    void Summary() const {
        std::printf("  (%d kpsend runs, each as expected; their standard error is not shown)\n", runs_);
    }

private:
    std::string err_;
    int runs_ = 0;
};

// A file of `count` definitions after the library directive; with `fetch`, every count/Fetches-th
// one needs a word that only the library has.
std::vector<std::string> FetchFile(int count, bool fetch) {
    std::vector<std::string> lines{"// #reload", "// #library \"lib.fth\"", "empty"};
    const int every = std::max(1, count / Fetches);
    for (int i = 0; i < count; ++i) {
        const bool uses = fetch && i % every == every / 2 && i / every < Fetches;
        lines.push_back(": w" + std::to_string(i) + " " +
                        (uses ? "x" + std::to_string(i / every) : std::to_string(i)) + " ;");
    }
    return lines;
}

void FetchCost(ShownWindow& window, const std::string& folder, const std::string& device) {
    std::vector<std::string> lib;
    for (int i = 0; i < Fetches; ++i)
        lib.push_back(": x" + std::to_string(i) + " " + std::to_string(i) + " ;");
    WriteLines(folder + "lib.fth", lib);
    std::printf("one fetched definition (%d fetches a file), medians of %d rounds:\n", Fetches, Rounds);
    for (int count : {2000, 20000}) {
        const std::string plain = WriteLines(folder + "plain.fth", FetchFile(count, false));
        const std::string fetching = WriteLines(folder + "fetching.fth", FetchFile(count, true));
        std::vector<std::string> bareLines;
        for (int i = 0; i < count; ++i)
            bareLines.push_back(": w" + std::to_string(i) + " " + std::to_string(i) + " ;");
        std::vector<double> roundTrips, windowExtra, kpsendExtra, windowCpu, kpsendCpu;
        KpsendRuns kpsend;
        for (int round = 0; round < Rounds; ++round) {
            double rate = BareClientRate(device, bareLines);
            window.p.serial.Open();
            double cpu0 = CpuSeconds();
            double a = window.ReSend(plain);
            double cpu1 = CpuSeconds();
            double b = window.ReSend(fetching);
            double cpu2 = CpuSeconds();
            window.p.serial.Close();
            ChildUsage ka = kpsend.Run({"--port", device, "--settings", folder, plain});
            ChildUsage kb = kpsend.Run({"--port", device, "--settings", folder, fetching});
            if (rate <= 0 || a <= 0 || b <= 0) continue;
            const double twoTrips = 2.0 / rate;
            roundTrips.push_back(twoTrips);
            windowExtra.push_back((b - a) / Fetches - twoTrips);
            kpsendExtra.push_back((kb.wall - ka.wall) / Fetches - twoTrips);
            windowCpu.push_back(((cpu2 - cpu1) - (cpu1 - cpu0)) / Fetches);
            kpsendCpu.push_back((kb.Cpu() - ka.Cpu()) / Fetches);
        }
        if (roundTrips.empty()) {
            std::fprintf(stderr, "no round sent its fetches (is the library indexed?): no figure\n");
            std::exit(1);
        }
        std::printf("  %6d lines: two bare round trips %.3f ms; a fetch's time beyond them: window %.3f ms, "
                    "kpsend %.3f ms; its CPU: window %.3f ms, kpsend %.3f ms\n",
                    count, Median(roundTrips) * 1e3, Median(windowExtra) * 1e3, Median(kpsendExtra) * 1e3,
                    Median(windowCpu) * 1e3, Median(kpsendCpu) * 1e3);
        kpsend.Summary();
    }
}

// The last "Index Lines N" a kpsend run printed: what its library held at the end.
int KpsendIndexed(KpsendRuns& kpsend, const std::vector<std::string>& args) {
    kpsend.Run(args);
    const std::size_t at = kpsend.Err().rfind("Index Lines ");
    return at == std::string::npos ? -1 : std::atoi(kpsend.Err().c_str() + at + 12);
}

void FolderLoad(ShownWindow& window, const std::string& folder, const std::string& device) {
    constexpr int Files = 10000;
    QDir(QString::fromStdString(folder)).mkdir("libs");
    for (int f = 0; f < Files; ++f)
        WriteLines(folder + "libs/l" + std::to_string(f) + ".fth",
                   {"\\ library file " + std::to_string(f), ": d" + std::to_string(f) + "a 1 ;",
                    ": d" + std::to_string(f) + "b 2 ;"});
    const std::string file =
        WriteLines(folder + "dir.fth", {"// #reload", "// #libdir \"libs/*.fth\"", "1 drop"});
    // The window answers the user only when its event loop runs: a timer's late ticks show how
    // long it did not.
    QTimer beat;
    QElapsedTimer sinceBeat;
    qint64 longest = 0;
    QObject::connect(&beat, &QTimer::timeout, [&] { longest = std::max(longest, sinceBeat.restart()); });
    beat.start(5);
    std::vector<double> stall, whole, kpsend, kpsendFixed;
    KpsendRuns runs;
    const std::string one = WriteLines(folder + "one.fth", {"1 drop"});
    for (int round = 0; round < Rounds; ++round) {
        window.p.serial.Open();
        sinceBeat.start();
        longest = 0;
        double w = window.ReSend(file);
        window.p.serial.Close();
        ChildUsage k = runs.Run({"--port", device, "--settings", folder, file});
        ChildUsage fixed = runs.Run({"--port", device, "--settings", folder, one});
        if (w <= 0) continue;
        stall.push_back(static_cast<double>(longest));
        whole.push_back(w);
        kpsend.push_back(k.wall);
        kpsendFixed.push_back(fixed.wall);
    }
    // A load that indexed nothing is no figure of the load a user runs.
    const Library& library = window.p.bench.library;
    const int kpsendIndexed = KpsendIndexed(runs, {"--port", device, "--settings", folder, file});
    std::printf("\"// #libdir\" of %d files, medians of %d rounds (window: %zu files, %d entries indexed; "
                "kpsend: %d entries):\n",
                Files, Rounds, library.LoadedLibraries.size(), library.IndexCount(), kpsendIndexed);
    if (stall.empty() || library.LoadedLibraries.size() != Files || library.IndexCount() != 2 * Files ||
        kpsendIndexed != 2 * Files) {
        std::fprintf(stderr, "the folder load did not index every file: no figure\n");
        std::exit(1);
    }
    std::printf("  window: longest stall %.0f ms, whole send %.2f s\n", Median(stall), Median(whole));
    std::printf("  kpsend: whole run %.2f s (%.2f s without its 1-line run); window / kpsend %.2fx\n",
                Median(kpsend), Median(kpsend) - Median(kpsendFixed), Median(whole) / Median(kpsend));
    runs.Summary();
}

void SelfInclude(const std::string& folder, const std::string& device) {
    // The include's own line is not read again after the load, so it must not be the first.
    std::vector<std::string> lines{"1 drop", "// #include \"self.fth\""};
    for (std::size_t bytes = 0; bytes < 15u << 20;) {
        lines.push_back(": w" + std::to_string(lines.size()) + " " + std::to_string(lines.size()) +
                        " dup + ;");
        bytes += lines.back().size() + 2;
    }
    const std::string file = WriteLines(folder + "self.fth", lines);
    std::vector<double> peak, wall;
    long floorKb = 0;
    KpsendRuns kpsend;
    for (int round = 0; round < Rounds; ++round) {
        // It ends where it must: at the include that finds the stack full.
        ChildUsage u = kpsend.Run({"--port", device, "--settings", folder, file}, 1,
                                  "self.fth:2: definition stack full at this include");
        floorKb = u.floorKb;
        peak.push_back(static_cast<double>(u.peakKb) / 1024.0);
        wall.push_back(u.wall);
    }
    std::printf("a 15 MB file (%zu lines) that includes itself, through kpsend, medians of %d rounds:\n",
                lines.size(), Rounds);
    std::printf("  stack full after %.2f s, its own peak memory %.0f MB (the measuring parent: %.1f MB)\n",
                Median(wall), Median(peak), static_cast<double>(floorKb) / 1024.0);
    kpsend.Summary();
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string only = argc > 1 ? argv[1] : "";
    QTemporaryDir dir;
    const std::string folder = dir.path().toStdString() + "/";
    PrepareProgramFolder(folder);
    DictionaryBoard board;
    setenv("KELPOTERM_PORTS", ("COM99=" + board.slave).c_str(), 1);
    QApplication app(argc, argv);
    PrintPlatform();
    ShownWindow window(folder);
    if (!window.Ready("COM99")) return 2;
    window.p.serial.Close(); // the board is shared with kpsend and the bare client: one reader at a time
    if (only.empty() || only == "fetch") FetchCost(window, folder, board.slave);
    if (only.empty() || only == "libdir") FolderLoad(window, folder, board.slave);
    if (only.empty() || only == "include") SelfInclude(folder, board.slave);
    return 0;
}
