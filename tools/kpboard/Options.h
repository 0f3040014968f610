#pragma once
#include <optional>
#include <string>
#include <vector>

struct BoardOptions {
    int delayMs = 0;
    std::optional<long> silentAfter; // lines answered before the board plays dead
    std::string recordPath;          // empty: nothing is recorded
    std::string gforth = "gforth";
    bool watchStdin = true;        // false with --no-stdin
    std::optional<int> listenPort; // serve the board over RFC 2217 on 127.0.0.1 too
    bool resetOnDtr = false;
    bool help = false;
    bool version = false;
};

// Reads the command line (without the program name). Throws std::invalid_argument with a
// message for the user on anything it does not understand.
BoardOptions ParseOptions(const std::vector<std::string>& args);

std::string UsageText();
