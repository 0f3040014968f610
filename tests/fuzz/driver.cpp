// Stands in for libFuzzer where it is not available: feeds the target a fixed number of
// pseudo-random inputs, biased towards the bytes that matter to text parsers. Input i is made
// from seed i alone, so `driver RUNS FIRST` runs inputs FIRST.. and a range can be split over
// several runs side by side, every run the same.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

int main(int argc, char** argv) {
    long runs = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
    long first = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 0;
    const char interesting[] = "\r\n\t =[];#()\\/:\"-0123456789abcABC\x05\x06\x08\xff";
    std::vector<std::uint8_t> buf;
    for (long i = first; i < first + runs; ++i) {
        std::mt19937 rng(static_cast<std::mt19937::result_type>(i + 1));
        std::size_t size = rng() % (i % 100 == 0 ? 65536 : 512);
        buf.resize(size);
        for (auto& b : buf)
            b = (rng() % 4) ? static_cast<std::uint8_t>(interesting[rng() % (sizeof interesting - 1)])
                            : static_cast<std::uint8_t>(rng());
        LLVMFuzzerTestOneInput(buf.data(), buf.size());
    }
    std::printf("%ld inputs run\n", runs);
    return 0;
}
