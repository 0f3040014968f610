#pragma once
#include "link/PortMap.h"
#include "platform/SerialLink.h"

#include <functional>
#include <string>
#include <vector>

// The port list of this system: the [Ports] section of the main settings file in the folder,
// KELPOTERM_PORTS and the detected devices, numbered as PortMap does.
std::vector<PortMapping> SystemPortMapping(const std::string& settingsFolder);
std::vector<PortEntry> SystemPorts(const std::string& settingsFolder);
// The same as a list a serial link asks afresh each time.
inline std::function<std::vector<PortEntry>()> SystemPortList(std::string settingsFolder) {
    return [folder = std::move(settingsFolder)] { return SystemPorts(folder); };
}
