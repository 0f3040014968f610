/*
 * Turns the settings entries into loads and back, and compares loads by the place they lead to
 * instead of by their spelling. RememberedPlace makes a full path of an entry, and
 * RememberedIdentity builds a comparison key on that path, by which Remember and DistinctLoads
 * drop repeats. PresentLoads runs after that dropping and asks RememberedGone about each load
 * left. No state is kept between calls, so relative entries compare rightly only while callers
 * pass the same settingsFolder.
 */
#include "library/RememberedLoads.h"

#include "forth/SourceFile.h"
#include "library/LibraryFiles.h"
#include "platform/AsciiText.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <filesystem>
#include <unordered_set>

namespace {

const char* const Section = "Library";
// The blank belongs to the tag: reading cuts off exactly this many characters and takes the rest
// as the path, unchanged.
const char* const FileTag = "file ";
const char* const FolderTag = "folder ";

// Bounds the reading of a hand-edited section: a Count of 2000000 is cut to 10000, and the run
// past Count stops there too.
constexpr std::int32_t MaxEntries = 10000;

bool StartsWith(const std::string& text, const std::string& head) {
    // A text shorter than the head compares unequal, so no length test is needed first.
    return text.compare(0, head.size(), head) == 0;
}

// The keys read: Load1 up to Count, and on while the next key is there.
std::int32_t EntryCount(const IniFile& ini) {
    // Count is only a lower bound: Count=2 beside Load1 to Load4 gives 4, while a negative Count
    // starts from 0.
    std::int32_t count = std::clamp(ini.ReadInteger(Section, "Count", 0), 0, MaxEntries);
    while (count < MaxEntries && ini.Find(Section, "Load" + std::to_string(count + 1)))
        ++count;
    return count;
}

} // namespace

std::vector<RememberedLoad> ReadRememberedLoads(const IniFile& ini, std::vector<std::string>* passedOver) {
    std::vector<RememberedLoad> loads;
    const std::int32_t count = EntryCount(ini);
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string key = "Load" + std::to_string(i);
        const std::string value = ini.ReadString(Section, key, "");
        // A tag with no path after it is no load; it falls through to passedOver.
        if (StartsWith(value, FileTag) && value.size() > std::string(FileTag).size())
            loads.push_back({RememberedLoad::Kind::File, value.substr(std::string(FileTag).size())});
        else if (StartsWith(value, FolderTag) && value.size() > std::string(FolderTag).size())
            loads.push_back({RememberedLoad::Kind::Folder, value.substr(std::string(FolderTag).size())});
        else if (passedOver && !value.empty())
            passedOver->push_back(key + "=" + value);
    }
    return loads;
}

void WriteRememberedLoads(IniFile& ini, const std::vector<RememberedLoad>& loads) {
    // Must be taken before Count is overwritten below, or the length of the old list would be
    // lost.
    const std::int32_t before = EntryCount(ini);
    const auto kept = static_cast<std::int64_t>(std::count_if(loads.begin(), loads.end(), Rememberable));
    ini.WriteInteger(Section, "Count", kept);
    std::int32_t i = 0;
    for (const RememberedLoad& load : loads)
        if (Rememberable(load))
            ini.WriteString(Section, "Load" + std::to_string(++i),
                            (load.kind == RememberedLoad::Kind::File ? FileTag : FolderTag) + load.path);
    // i stands at the last entry written. With 5 entries before and 3 kept, Load4 and Load5 are
    // emptied; Find keeps a Count larger than the real keys from creating new empty ones.
    for (++i; i <= before; ++i)
        if (ini.Find(Section, "Load" + std::to_string(i)))
            ini.WriteString(Section, "Load" + std::to_string(i), "");
}

bool Rememberable(const RememberedLoad& load) {
    return load.path.find_first_of("\r\n") == std::string::npos;
}

std::string RememberedPlace(const RememberedLoad& load, const std::string& settingsFolder) {
    const std::string path = NativeSeparators(load.path);
    if (IsAbsoluteName(path)) return path;
    // Works on the text alone, without asking the disk: "/cfg/" and "../lib/a.fth" give
    // "/lib/a.fth".
    return std::filesystem::path(settingsFolder + path).lexically_normal().string();
}

bool RememberedGone(const RememberedLoad& load, const std::string& settingsFolder) {
    namespace fs = std::filesystem;
    const std::string place = RememberedPlace(load, settingsFolder);
    std::error_code ec;
    if (load.kind == RememberedLoad::Kind::Folder) {
        const std::string folder = FolderOf(place);
        // With ec given, a folder that cannot be examined counts as gone instead of throwing. The
        // mask plays no part, so a folder without matching files is still present.
        return !fs::is_directory(fs::path(folder.empty() ? "." : folder), ec);
    }
    return !IsFileThere(place);
}

std::string RememberedIdentity(const RememberedLoad& load, const std::string& settingsFolder) {
    const std::string place = RememberedPlace(load, settingsFolder);
    if (load.kind == RememberedLoad::Kind::File) return "file " + LibraryFileName(place);
    const std::string mask = NameOf(place);
    const std::size_t dot = mask.rfind('.');
    const std::string extension = dot == std::string::npos ? std::string() : LowerAscii(mask.substr(dot));
    const std::string folder = FolderOf(place);
    return "folder " + LibraryFileName(folder.empty() ? "." : folder) + "/" + (mask.empty() ? "" : "*") +
           extension;
}

void Remember(std::vector<RememberedLoad>& loads, RememberedLoad load, const std::string& settingsFolder) {
    const std::string identity = RememberedIdentity(load, settingsFolder);
    // Identities are worked out anew on each call, up to the first match, whereas DistinctLoads
    // looks them up in a set.
    const bool known = std::any_of(loads.begin(), loads.end(), [&](const RememberedLoad& l) {
        return RememberedIdentity(l, settingsFolder) == identity;
    });
    if (!known) loads.push_back(std::move(load));
}

std::vector<RememberedLoad> DistinctLoads(const std::vector<RememberedLoad>& loads,
                                          const std::string& settingsFolder) {
    std::vector<RememberedLoad> distinct;
    std::unordered_set<std::string> seen;
    for (const RememberedLoad& load : loads)
        if (seen.insert(RememberedIdentity(load, settingsFolder)).second) distinct.push_back(load);
    return distinct;
}

RememberedPresence PresentLoads(const std::vector<RememberedLoad>& loads, const std::string& settingsFolder) {
    RememberedPresence parted;
    for (const RememberedLoad& load : DistinctLoads(loads, settingsFolder))
        (RememberedGone(load, settingsFolder) ? parted.gone : parted.present).push_back(load);
    return parted;
}
