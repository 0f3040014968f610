/*
 * Decides which folder holds the settings. FindSettingsFolder gathers the facts from the
 * environment and the disk, ChooseSettingsFolder picks from those facts alone without touching the
 * disk, and the folder picked is then created if missing. FindShippedFile stands apart and only
 * looks beside the program.
 */
#include "platform/SettingsFolder.h"
#include "platform/WholeFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace {

// An empty folder stays empty, since a separator alone would name the root.
std::string WithSeparator(std::string folder) {
    if (folder.empty()) return folder;
    char last = folder.back();
    if (last != '/' && last != '\\') folder += static_cast<char>(fs::path::preferred_separator);
    return folder;
}

// A variable set to nothing counts as unset, so an empty KELPOTERM_HOME does not win.
std::optional<std::string> Env(const char* name) {
    const char* v = std::getenv(name);
    if (!v || !*v) return std::nullopt;
    return std::string(v);
}

// Creates a file of a fresh name and removes it at once: an existing name, a link among them, is
// never opened.
bool CanWriteIn(const fs::path& folder) {
#ifdef _WIN32
    std::error_code ec;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path probe = folder / (".kelpoterm-write-probe-" + std::to_string(std::rand()));
        std::FILE* f = CreateExclusive(probe.string());
        if (!f) {
            // A taken name is tried again with another number; a failure with no such file there
            // means the folder refuses.
            if (fs::exists(probe, ec)) continue;
            return false;
        }
        std::fclose(f);
        fs::remove(probe, ec);
        return true;
    }
    return false;
#else
    std::string probe = (folder / ".kelpoterm-write-probe-XXXXXX").string();
    // mkostemp fills in the X characters in place, so probe is the real name when it is unlinked.
    int fd = ::mkostemp(probe.data(), O_CLOEXEC);
    if (fd < 0) return false;
    ::close(fd);
    ::unlink(probe.c_str());
    return true;
#endif
}

bool IsSystemFolder(const fs::path& folder) {
#ifdef _WIN32
    (void)folder;
    return false;
#else
    std::error_code ec;
    // Links are resolved first, so a folder that is a link into /usr is judged by where it leads.
    const fs::path real = fs::weakly_canonical(folder, ec);
    if (ec) return false;
    for (const char* top : {"/usr", "/bin", "/sbin"}) {
        // Against /usr, /usr/bin gives "bin" and /usr itself ".", both inside; /usr2 gives
        // "../usr2" and is outside, which a comparison of plain text prefixes would miss.
        const fs::path rel = real.lexically_relative(top);
        if (!rel.empty() && *rel.begin() != "..") return true;
    }
    return false;
#endif
}

} // namespace

std::string ChooseSettingsFolder(const SettingsFolderFacts& facts) {
    if (facts.kelpotermHome) return WithSeparator(*facts.kelpotermHome);
    // A settings file already there keeps the program folder chosen even if it is read-only or a
    // system folder.
    if ((facts.programFolderWritable && !facts.systemProgramFolder) || facts.anyFileInProgramFolder)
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
    // KELPOTERM_HOME settles the choice by itself, so the disk is not probed then. In a system
    // folder the write probe is left out too: programFolderWritable stays true, but
    // systemProgramFolder overrules it.
    if (!facts.kelpotermHome) {
        fs::path dir(programFolder);
        std::error_code ec;
        for (const char* name : {SettingsFiles::Main, SettingsFiles::Transfer, SettingsFiles::WordTypes})
            if (fs::exists(dir / name, ec)) facts.anyFileInProgramFolder = true;
        facts.systemProgramFolder = IsSystemFolder(dir);
        if (!facts.systemProgramFolder) facts.programFolderWritable = CanWriteIn(dir);
    }
    std::string folder = ChooseSettingsFolder(facts);
    std::error_code ec;
    fs::create_directories(folder, ec);
    return folder;
}

std::optional<std::string> FindShippedFile(const std::string& programFolder, const std::string& name) {
    fs::path dir(programFolder);
    std::error_code ec;
    // For /usr/bin the second candidate comes back as /usr/share/kelpoterm/ plus the name, the
    // ".." folded away.
    for (const fs::path& candidate :
         {dir / "share" / "kelpoterm" / name, dir / ".." / "share" / "kelpoterm" / name})
        if (fs::exists(candidate, ec)) return candidate.lexically_normal().string();
    return std::nullopt;
}
