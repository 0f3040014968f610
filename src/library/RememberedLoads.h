#pragma once
#include <string>
#include <vector>

class IniFile;

// What the user loaded through the library list window, in order, so that the next start loads
// it again: single files, and folders with their mask.
struct RememberedLoad {
    enum class Kind { File, Folder };
    Kind kind = Kind::File;
    std::string path; // a file, or the folder with its mask ("/lib/*.fs")
    bool operator==(const RememberedLoad&) const = default;
};

// The [Library] section of the main settings: Count, then Load1 .. LoadN as "file PATH" or
// "folder PATTERN". Entries that read as neither are passed over.
std::vector<RememberedLoad> ReadRememberedLoads(const IniFile& ini);
// Replaces the section's entries; keys of a longer list written before are emptied.
void WriteRememberedLoads(IniFile& ini, const std::vector<RememberedLoad>& loads);

// Adds a load unless the same one is remembered already.
void Remember(std::vector<RememberedLoad>& loads, RememberedLoad load);
