#pragma once
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#ifndef _WIN32
#include <unistd.h>
#endif

// A fresh folder for one test, removed with everything in it when the test ends.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
#ifdef _WIN32
        const long pid = 0;
#else
        const long pid = static_cast<long>(getpid());
#endif
        path_ = std::filesystem::temp_directory_path() /
                ("kelpo-" + std::to_string(pid) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        // The library knows files by their real names; a temporary folder behind a link
        // would name them differently.
        path_ = std::filesystem::canonical(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    // The folder with a trailing separator.
    std::string Dir() const {
        return (path_ / "").string();
    }
    std::string Path(const std::string& name) const {
        return (path_ / name).string();
    }
    // Writes the bytes unchanged (folders in name are created) and gives the file's path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        std::filesystem::path p = path_ / name;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
        return p.string();
    }

private:
    std::filesystem::path path_;
};
