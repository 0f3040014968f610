#pragma once
#include <map>
#include <string>
#include <vector>

class IniFile;

// One entry of the port list: "COM" + number standing for a device.
struct PortMapping {
    int number = 0;
    std::string device;   // what is opened: /dev/ttyUSB0, /dev/pts/4, COM3 on Windows
    std::string byIdName; // the /dev/serial/by-id name pointing at the device, if any
    std::string Name() const { return "COM" + std::to_string(number); }
    std::string Tooltip() const;
};

using ExplicitPorts = std::vector<std::pair<int, std::string>>;

// "COM7=/dev/ttyUSB0" lines of the [Ports] section; entries that name no COM number are skipped.
ExplicitPorts ParsePortsSection(const IniFile& ini);
// KELPOTERM_PORTS: "COM99=/dev/pts/4;COM98=/dev/pts/5".
ExplicitPorts ParsePortsVariable(const std::string& value);

// What the system shows of its serial devices: names found in /dev ("ttyS0", "ttyUSB1" ...)
// and the by-id links (link name -> full device path).
struct DeviceListing {
    std::vector<std::string> devNames;
    std::map<std::string, std::string> byId;
    std::vector<std::string> others; // full paths numbered last, in this order (macOS's cu.* devices)
};

// Explicit entries win and reserve their numbers (the first explicit entry for a number wins).
// Then /dev/ttyS0.., /dev/ttyUSB0.., /dev/ttyACM0.. (each counted from 0, stopping at the first
// missing number), then the other devices take the next free numbers from COM1 on. A device
// mapped explicitly is not
// listed a second time. The result is ordered by number.
std::vector<PortMapping> MapPorts(const ExplicitPorts& explicitPorts, const DeviceListing& devices,
                                  const std::string& devFolder = "/dev/");

// The number written after "COM" in a port-list entry; 0 for "<none>", text that does not start
// with "COM" exactly, or an empty text. Throws std::invalid_argument when the rest is no number.
int PortNumberOfText(const std::string& entry);

// Sorts port-list names as text without regard to case ("<none>" first, COM10 before COM2).
void SortPortNames(std::vector<std::string>& names);
