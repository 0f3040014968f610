#pragma once
#include <string>
#include <vector>

class IniFile;

// The files last opened or saved in the editor, the latest first, kept in a section of their own
// of the main settings file.
class RecentFiles {
public:
    static constexpr std::size_t Capacity = 10;
    static constexpr const char* Section = "Recent";

    const std::vector<std::string>& Paths() const { return paths_; }
    // Puts the file first; it leaves its older place, the eleventh goes.
    void Add(const std::string& path);
    void Remove(const std::string& path);

    void Read(const IniFile& ini);
    // Writes all ten entries, the unused ones empty, so that no stale entry outlives a change.
    void Write(IniFile& ini) const;

private:
    std::vector<std::string> paths_;
};
