#pragma once
#include <cstdint>
#include <string>

// What a file on disk was when last read or written: a change of either tells that someone
// else wrote it.
struct DiskStamp {
    bool exists = false;
    std::int64_t modified = 0; // ns
    std::uintmax_t size = 0;
    bool operator==(const DiskStamp&) const = default;

    static DiskStamp Of(const std::string& path);
};
