#pragma once
#include <optional>
#include <string>

// The three files the program keeps between runs.
namespace SettingsFiles {
inline const char* const Main = "KelpoTED.ini";
inline const char* const Transfer = "KelpoTerm.ini";
inline const char* const WordTypes = "KPwordTypes.txt";
} // namespace SettingsFiles

struct SettingsFolderFacts {
    std::string programFolder;
    std::optional<std::string> kelpotermHome; // KELPOTERM_HOME
    std::optional<std::string> xdgConfigHome; // XDG_CONFIG_HOME
    std::optional<std::string> home;          // HOME (USERPROFILE on Windows)
    bool programFolderWritable = true;
    bool anyFileInProgramFolder = false;
    // The program lies where the system's packages go (/usr, /bin, /sbin): writable there only
    // for root, and no place for one user's settings.
    bool systemProgramFolder = false;
};

// KELPOTERM_HOME wins; otherwise the program's folder, unless it holds none of the files yet and
// cannot be written or is a system folder (an installed program), in which case the per-user
// configuration folder is used. The result ends in a separator.
std::string ChooseSettingsFolder(const SettingsFolderFacts& facts);

// Gathers the facts from the environment and the file system, and creates the chosen folder
// when it is the per-user one and missing.
std::string FindSettingsFolder(const std::string& programFolder);

// Where the shipped word-types file is looked for when the settings folder has none.
std::optional<std::string> FindShippedFile(const std::string& programFolder, const std::string& name);
