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
// "folder PATTERN". A hand-edited section may hold more entries than its Count says, or a Count
// that is no number: the entries run on as long as their keys follow one another. Entries that
// read as neither are passed over; `passedOver`, when given, receives each as "LoadN=text" so
// that the user can be told (an emptied entry is no entry and is not reported).
std::vector<RememberedLoad> ReadRememberedLoads(const IniFile& ini,
                                                std::vector<std::string>* passedOver = nullptr);
// Replaces the section's entries; keys of a longer list written before are emptied. A load that
// is not Rememberable is left out.
void WriteRememberedLoads(IniFile& ini, const std::vector<RememberedLoad>& loads);

// Whether a load can be kept on a settings line: its name holds no line break.
bool Rememberable(const RememberedLoad& load);

// Where a remembered load points: the path as written when it is absolute (the list window
// writes every path so), else beside the settings file that holds the list (`settingsFolder`,
// ending in a separator), wherever the program was started from.
std::string RememberedPlace(const RememberedLoad& load, const std::string& settingsFolder);
// A remembered file that is no file, or a folder whose folder is not there.
bool RememberedGone(const RememberedLoad& load, const std::string& settingsFolder);

// What a remembered load stands for, however it is written (relative, absolute, through a link
// or ".."): a file by the one name the library knows it by, a folder by its folder's name and the
// extension of its mask, the only part of the mask that counts.
std::string RememberedIdentity(const RememberedLoad& load, const std::string& settingsFolder);

// Adds a load unless the same file or folder is remembered already, under whatever spelling.
void Remember(std::vector<RememberedLoad>& loads, RememberedLoad load, const std::string& settingsFolder);

// The loads once each, in order: a later entry for a file or folder an earlier one names is
// dropped, the earlier kept as written.
std::vector<RememberedLoad> DistinctLoads(const std::vector<RememberedLoad>& loads,
                                          const std::string& settingsFolder);

// The loads once each (DistinctLoads), parted into those that are there and those gone
// (RememberedGone), each in its order.
struct RememberedPresence {
    std::vector<RememberedLoad> present, gone;
};
RememberedPresence PresentLoads(const std::vector<RememberedLoad>& loads, const std::string& settingsFolder);
