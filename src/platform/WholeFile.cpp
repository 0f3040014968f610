#include "platform/WholeFile.h"

#include <cstdio>
#include <filesystem>
#include <random>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {
bool SyncToDisk(std::FILE* f) {
#ifdef _WIN32
    return _commit(_fileno(f)) == 0;
#else
    return fsync(fileno(f)) == 0;
#endif
}
} // namespace

std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& data) {
    fs::path target(path);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    fs::path dir = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::random_device rd;
    fs::path temp = dir / (target.filename().string() + ".tmp" + std::to_string(rd() % 1000000));

    std::FILE* f = std::fopen(temp.string().c_str(), "wb");
    if (!f) return "cannot create " + temp.string();
    bool ok = std::fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (std::fflush(f) == 0) && ok;
    ok = ok && SyncToDisk(f);
    ok = (std::fclose(f) == 0) && ok;
    if (ok) {
        fs::rename(temp, target, ec);
        if (!ec) return std::nullopt;
    }
    std::error_code ignore;
    fs::remove(temp, ignore);
    return ok ? "cannot replace " + target.string() + ": " + ec.message() : "cannot write " + temp.string();
}
