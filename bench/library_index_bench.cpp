// Library index: IndexLines over a library text of 50,000 definitions, and FindWord at the
// full index. Prints medians; the goals are 0.3 s and 10 us.
//   library_index_bench [runs]
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"
#include "library/LibraryIndex.h"
#include "platform/Dialogs.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

struct CountingDialogs : Dialogs {
    void ShowMessage(const std::string&) override { ++shown; }
    bool AskYesNo(const std::string&) override { return false; }
    int shown = 0;
};

using Clock = std::chrono::steady_clock;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// 50,000 definitions as a library holds them: colon definitions over several lines with stack
// comments, one-line constants and variables, comment lines and blank lines between.
std::vector<std::string> BenchLibraryLines(int definitions) {
    std::vector<std::string> lines;
    std::mt19937 random(42);
    for (int i = 0; i < definitions; ++i) {
        const std::string name = "word" + std::to_string(i);
        switch (random() % 4) {
        case 0:
            lines.push_back("variable " + name + "   \\ a counter");
            break;
        case 1:
            lines.push_back(std::to_string(i) + " constant " + name);
            break;
        default:
            lines.push_back("\\ " + name + " doubles and adds, see the manual");
            lines.push_back(": " + name + " ( n1 n2 -- n3 )");
            lines.push_back("   dup + swap over - 2dup * drop");
            lines.push_back("   if 1+ else 1- then ;");
            lines.push_back("");
        }
    }
    return lines;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::atoi(argv[1]) : 7;
    WordTypeGrid grid;
    WordTypeTable table;
    const std::string typesFile = std::string(KELPO_SOURCE_DIR) + "/data/KPwordTypes.txt";
    if (!LoadWordTypes(grid, table, typesFile)) {
        std::fprintf(stderr, "cannot read %s\n", typesFile.c_str());
        return 1;
    }
    const std::vector<std::string> text = BenchLibraryLines(IndexCapacity);
    CountingDialogs dialogs;
    bool stopRequested = false;
    Library library;

    std::vector<double> indexing;
    for (int r = 0; r < runs; ++r) {
        EmptyLibrary(library);
        library.LibraryLines = text;
        library.LoadedLibraries = {"/lib/big.fth+01/01/2027 10:00:00"};
        library.LibraryPaths = {"/lib/big.fth"};
        library.LibraryFirstLines = {0};
        stopRequested = false;
        auto t0 = Clock::now();
        IndexLines(library, table, 0, 0, 0, stopRequested, dialogs);
        indexing.push_back(Seconds(Clock::now() - t0));
    }
    std::printf("IndexLines: %zu lines, %d entries, median %.3f s over %d runs (goal <= 0.3 s)\n",
                text.size(), library.IndexCount(), Median(indexing), runs);
    if (library.IndexCount() != IndexCapacity || dialogs.shown != 0) {
        std::fprintf(stderr, "unexpected index: %d entries, %d boxes\n", library.IndexCount(), dialogs.shown);
        return 1;
    }

    // Lookups: names spread over the whole index (oldest included), a share of unknown words,
    // written in mixed case and with blanks, as the board's replies give them.
    std::mt19937 random(1);
    std::vector<std::string> keys;
    for (int i = 0; i < 4096; ++i) {
        const int n = static_cast<int>(random() % (IndexCapacity + IndexCapacity / 8));
        keys.push_back(" Word" + std::to_string(n) + " ");
    }
    keys.push_back("word0");
    std::vector<double> perCall;
    std::size_t found = 0;
    TSearchResult result;
    for (int batch = 0; batch < 200; ++batch) {
        auto t0 = Clock::now();
        for (const std::string& k : keys)
            found += FindWord(library, k, result) ? 1 : 0;
        perCall.push_back(Seconds(Clock::now() - t0) / static_cast<double>(keys.size()));
    }
    std::printf("FindWord at %d entries: median %.3f us per lookup (goal <= 10 us), %zu hits\n",
                library.IndexCount(), Median(perCall) * 1e6, found / 200);

    // The same lookups by the newest-first scan alone, for comparison.
    library.NamesCovered = -1; // makes FindWord distrust its table
    std::vector<double> scan;
    for (int batch = 0; batch < 3; ++batch) {
        auto t0 = Clock::now();
        for (std::size_t i = 0; i < 512; ++i)
            FindWord(library, keys[i], result);
        scan.push_back(Seconds(Clock::now() - t0) / 512.0);
    }
    std::printf("newest-first scan alone: median %.1f us per lookup\n", Median(scan) * 1e6);
    return 0;
}
