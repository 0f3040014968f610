/*
 * Takes a file's modification time and size through error codes instead of exceptions; if either
 * query fails, the stamp returned has exists still false.
 */
#include "editor/DiskStamp.h"

#include <chrono>
#include <filesystem>

DiskStamp DiskStamp::Of(const std::string& path) {
    DiskStamp s;
    std::error_code ec;
    const std::filesystem::path p(path);
    const auto time = std::filesystem::last_write_time(p, ec);
    if (ec) return s;
    s.size = std::filesystem::file_size(p, ec);
    if (ec) return s;
    s.exists = true;
    s.modified = std::chrono::duration_cast<std::chrono::nanoseconds>(time.time_since_epoch()).count();
    return s;
}
