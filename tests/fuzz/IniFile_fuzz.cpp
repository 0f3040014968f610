// The settings reader must survive any file a user or a crash can leave behind.
#include "platform/IniFile.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    IniFile ini = IniFile::Parse(content);
    std::size_t looked = 0;
    for (const std::string& section : ini.SectionNames()) {
        if (++looked > 50) break;
        (void)ini.ReadInteger(section, "Baud", 6);
        (void)ini.ReadString(section, "text", "");
    }
    (void)ini.ReadBool("Comms", "DTRLow", false);
    ini.WriteInteger("Comms", "Baud", 7);
    ini.WriteString("New", "k", "v");
    if (ini.ReadInteger("Comms", "Baud", 0) != 7) __builtin_trap(); // a write is read back
    (void)ini.Serialise();
    return 0;
}
