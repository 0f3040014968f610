#pragma once
#include <optional>
#include <string>

// Writes a file whole: into a temporary file beside it, flushed to the disk, then renamed over
// the old one. A crash, a full disk or a power cut leaves the old file or the whole new one,
// never a part. A link is followed, so the file it names is the one replaced. Gives the reason
// when the write failed (and the old file is untouched).
std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& data);
