#include "library/RememberedLoads.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace {

const char* const Section = "Library";
const char* const FileTag = "file ";
const char* const FolderTag = "folder ";

bool StartsWith(const std::string& text, const std::string& head) {
    return text.compare(0, head.size(), head) == 0;
}

} // namespace

std::vector<RememberedLoad> ReadRememberedLoads(const IniFile& ini) {
    std::vector<RememberedLoad> loads;
    const std::int32_t count = std::clamp(ini.ReadInteger(Section, "Count", 0), 0, 10000);
    for (std::int32_t i = 1; i <= count; ++i) {
        const std::string value = ini.ReadString(Section, "Load" + std::to_string(i), "");
        if (StartsWith(value, FileTag) && value.size() > std::string(FileTag).size())
            loads.push_back({RememberedLoad::Kind::File, value.substr(std::string(FileTag).size())});
        else if (StartsWith(value, FolderTag) && value.size() > std::string(FolderTag).size())
            loads.push_back({RememberedLoad::Kind::Folder, value.substr(std::string(FolderTag).size())});
    }
    return loads;
}

void WriteRememberedLoads(IniFile& ini, const std::vector<RememberedLoad>& loads) {
    const std::int32_t before = std::max(ini.ReadInteger(Section, "Count", 0), 0);
    ini.WriteInteger(Section, "Count", static_cast<std::int64_t>(loads.size()));
    std::int32_t i = 0;
    for (const RememberedLoad& load : loads)
        ini.WriteString(Section, "Load" + std::to_string(++i),
                        (load.kind == RememberedLoad::Kind::File ? FileTag : FolderTag) + load.path);
    for (++i; i <= before && i <= 10000; ++i)
        if (ini.Find(Section, "Load" + std::to_string(i)))
            ini.WriteString(Section, "Load" + std::to_string(i), "");
}

void Remember(std::vector<RememberedLoad>& loads, RememberedLoad load) {
    if (std::find(loads.begin(), loads.end(), load) == loads.end()) loads.push_back(std::move(load));
}
