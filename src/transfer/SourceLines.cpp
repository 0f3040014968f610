/*
 * Reads a plain file as raw bytes and cuts it into lines, whichever of the three line ends it
 * uses, even mixed.
 */
#include "transfer/SourceLines.h"

#include <filesystem>
#include <fstream>
#include <system_error>

std::vector<std::string> SplitSourceLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text, start, i - start);
        // CR LF counts as one end: "a\r\n\nb" gives "a", an empty line and "b", because the second
        // LF stands alone.
        if (c == '\r' && i + 1 < n && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < n) lines.emplace_back(text, start, n - start);
    return lines;
}

std::optional<std::vector<std::string>> ReadSourceLines(const std::string& path) {
    std::error_code ec;
    // A FIFO or a device would block or never end; only plain files are read.
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::string text;
    // The size only reserves memory; if it cannot be had, the file is read all the same.
    auto size = std::filesystem::file_size(path, ec);
    if (!ec) text.reserve(static_cast<std::size_t>(size));
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return SplitSourceLines(text);
}
