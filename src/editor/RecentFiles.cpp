/*
 * Keeps a list of distinct paths, newest first and at most Capacity long, and carries it to and
 * from numbered ini entries.
 */
#include "editor/RecentFiles.h"
#include "platform/IniFile.h"

#include <algorithm>

namespace {

std::string Key(std::size_t i) {
    return "File" + std::to_string(i + 1);
}

// A line end in a name would end its entry early and make a line of its own.
bool Storable(const std::string& path) {
    return !path.empty() && path.find_first_of("\r\n") == std::string::npos;
}

} // namespace

void RecentFiles::Add(const std::string& path) {
    if (!Storable(path)) return;
    // Taking out the old entry first moves a known path to the front: adding c to a, b, c gives c,
    // a, b.
    Remove(path);
    paths_.insert(paths_.begin(), path);
    if (paths_.size() > Capacity) paths_.resize(Capacity);
}

void RecentFiles::Remove(const std::string& path) {
    paths_.erase(std::remove(paths_.begin(), paths_.end(), path), paths_.end());
}

void RecentFiles::Read(const IniFile& ini) {
    paths_.clear();
    for (std::size_t i = 0; i < Capacity; ++i) {
        const std::string path = ini.ReadString(Section, Key(i), "");
        if (Storable(path) && std::find(paths_.begin(), paths_.end(), path) == paths_.end())
            paths_.push_back(path);
    }
}

void RecentFiles::Write(IniFile& ini) const {
    // Slots past the list's end are written empty, so entries of an earlier, longer list do not
    // return; Read skips them.
    for (std::size_t i = 0; i < Capacity; ++i)
        ini.WriteString(Section, Key(i), i < paths_.size() ? paths_[i] : std::string());
}
