/*
 * Gathers this machine's serial ports into the numbered list the program offers. Explicit
 * assignments are collected first, from the settings file and then the environment variable, and
 * MapPorts joins them with the devices the platform reports. SystemPorts reshapes that mapping
 * into entries for a serial link. Nothing is kept between calls, so each one reads the file, the
 * variable and the devices afresh.
 */
#include "link/qt/SystemPorts.h"

#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"

#include <QSerialPortInfo>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

std::vector<PortMapping> SystemPortMapping(const std::string& settingsFolder) {
    ExplicitPorts explicitPorts = ParsePortsSection(IniFile::Load(settingsFolder + SettingsFiles::Main));
    if (const char* env = std::getenv("KELPOTERM_PORTS")) {
        ExplicitPorts fromEnv = ParsePortsVariable(env);
        explicitPorts.insert(explicitPorts.end(), fromEnv.begin(), fromEnv.end());
    }
#ifdef _WIN32
    // Windows names its ports COMn itself.
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        // Stays 0 when PortNumberOfText throws, so a port whose name gives no number is left out
        // instead of ending the listing.
        int n = 0;
        try {
            n = PortNumberOfText(info.portName().toStdString());
        } catch (const std::exception&) {
        }
        if (n > 0) explicitPorts.emplace_back(n, info.portName().toStdString());
    }
    return MapPorts(explicitPorts, {});
#else
    DeviceListing devices;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
#ifdef __APPLE__
        // macOS names its ports after the adapter; the call-out devices are the ones to open.
        if (info.portName().startsWith("cu.")) devices.others.push_back(info.systemLocation().toStdString());
#else
        devices.devNames.push_back(info.portName().toStdString());
#endif
    }
    std::error_code ec;
    // With the error code overloads a missing folder does not throw: the loop ends at once and
    // byId stays empty.
    for (fs::directory_iterator it("/dev/serial/by-id", ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        // The entries are symbolic links; canonical gives the device behind one, and a link whose
        // target is gone is skipped.
        fs::path target = fs::canonical(it->path(), ec2);
        if (!ec2) devices.byId[it->path().filename().string()] = target.string();
    }
    return MapPorts(explicitPorts, devices);
#endif
}

std::vector<PortEntry> SystemPorts(const std::string& settingsFolder) {
    std::vector<PortEntry> out;
    for (const PortMapping& p : SystemPortMapping(settingsFolder))
        out.push_back({p.Name(), p.Tooltip(), p.number, p.device,
                       p.byIdName.empty() ? std::string() : "/dev/serial/by-id/" + p.byIdName});
    return out;
}
