#include "platform/SettingsFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

std::string WithSeparator(std::string folder) {
    if (folder.empty()) return folder;
    char last = folder.back();
    if (last != '/' && last != '\\') folder += static_cast<char>(fs::path::preferred_separator);
    return folder;
}

std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

bool CanWriteIn(const fs::path& folder) {
    fs::path probe = folder / ".kelpoterm-write-probe";
    {
        std::ofstream f(probe, std::ios::binary);
        if (!f) return false;
    }
    std::error_code ec;
    fs::remove(probe, ec);
    return true;
}

} // namespace

std::string ChooseSettingsFolder(const SettingsFolderFacts& facts) {
    if (facts.kelpotermHome) return WithSeparator(*facts.kelpotermHome);
    if (facts.programFolderWritable || facts.anyFileInProgramFolder)
        return WithSeparator(facts.programFolder);
    // The base-directory convention says a relative XDG_CONFIG_HOME is to be ignored.
    if (facts.xdgConfigHome && fs::path(*facts.xdgConfigHome).is_absolute())
        return WithSeparator((fs::path(*facts.xdgConfigHome) / "kelpoterm").string());
    if (facts.home) return WithSeparator((fs::path(*facts.home) / ".config" / "kelpoterm").string());
    return WithSeparator(facts.programFolder);
}

std::string FindSettingsFolder(const std::string& programFolder) {
    SettingsFolderFacts facts;
    facts.programFolder = programFolder;
    facts.kelpotermHome = Env("KELPOTERM_HOME");
#ifdef _WIN32
    // Windows keeps per-user settings under %APPDATA%, which plays XDG_CONFIG_HOME's part.
    facts.xdgConfigHome = Env("APPDATA");
    facts.home = Env("USERPROFILE");
#else
    facts.xdgConfigHome = Env("XDG_CONFIG_HOME");
    facts.home = Env("HOME");
#endif
    if (!facts.kelpotermHome) {
        fs::path dir(programFolder);
        std::error_code ec;
        for (const char* name : {SettingsFiles::Main, SettingsFiles::Transfer, SettingsFiles::WordTypes})
            if (fs::exists(dir / name, ec)) facts.anyFileInProgramFolder = true;
        facts.programFolderWritable = CanWriteIn(dir);
    }
    std::string folder = ChooseSettingsFolder(facts);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::optional<std::string> FindShippedFile(const std::string& programFolder, const std::string& name) {
    fs::path dir(programFolder);
    std::error_code ec;
    for (const fs::path& candidate :
         {dir / "share" / "kelpoterm" / name, dir / ".." / "share" / "kelpoterm" / name})
        if (fs::exists(candidate, ec)) return candidate.lexically_normal().string();
    return std::nullopt;
}
