/*
 * Works out which COM number stands for which serial device, and reads and sorts the names of such
 * ports. Explicit entries come from the settings lines or from a semicolon-separated string; both
 * parsers pass them through AddEntry, which drops unusable ones. MapPorts places those entries
 * first and then gives the devices found on the system the numbers still free. PortNumberOfText
 * goes the other way, from a list entry back to its number.
 */
#include "link/PortMap.h"

#include "platform/AsciiText.h"

#include "platform/IniFile.h"

#include <algorithm>
#include <set>
#include <stdexcept>

namespace {

// "COM12" (any case) -> 12; anything else -> 0.
int ComNumberOfKey(const std::string& key) {
    std::string k = TrimSpaces(key);
    if (k.size() < 4 || AsciiUpper(k[0]) != 'C' || AsciiUpper(k[1]) != 'O' || AsciiUpper(k[2]) != 'M')
        return 0;
    int n = 0;
    for (std::size_t i = 3; i < k.size(); ++i) {
        // Tested before the multiplication, so n is at most 99999 there and 999999 after it, and
        // cannot overflow an int.
        if (k[i] < '0' || k[i] > '9' || n > 99999) return 0;
        n = n * 10 + (k[i] - '0');
    }
    return n;
}

void AddEntry(ExplicitPorts& out, const std::string& key, const std::string& device) {
    int n = ComNumberOfKey(key);
    std::string d = TrimSpaces(device);
    // Number 0 is also ComNumberOfKey's answer for a bad key, so an entry for COM0 is dropped with
    // the malformed ones.
    if (n > 0 && !d.empty()) out.emplace_back(n, d);
}

} // namespace

std::string PortMapping::Tooltip() const {
    return byIdName.empty() ? device : device + " (" + byIdName + ")";
}

ExplicitPorts ParsePortsSection(const IniFile& ini) {
    ExplicitPorts out;
    bool inPorts = false;
    for (const std::string& raw : ini.Lines()) {
        std::string line = TrimSpaces(raw);
        if (!line.empty() && line.front() == '[') {
            std::size_t close = line.find(']');
            // A header without its closing bracket gets an empty name, which ends the [Ports]
            // section like any other header.
            std::string name = close == std::string::npos ? "" : TrimSpaces(line.substr(1, close - 1));
            name = UpperAscii(name);
            inPorts = name == "PORTS";
            continue;
        }
        std::size_t eq = line.find('=');
        if (inPorts && eq != std::string::npos) AddEntry(out, line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

ExplicitPorts ParsePortsVariable(const std::string& value) {
    ExplicitPorts out;
    std::size_t start = 0;
    // The last item sets start to size + 1, which ends the loop. Empty items, as after a trailing
    // semicolon, hold no '=' and are skipped.
    while (start <= value.size()) {
        std::size_t end = value.find(';', start);
        if (end == std::string::npos) end = value.size();
        std::string item = value.substr(start, end - start);
        std::size_t eq = item.find('=');
        if (eq != std::string::npos) AddEntry(out, item.substr(0, eq), item.substr(eq + 1));
        start = end + 1;
    }
    return out;
}

std::vector<PortMapping> MapPorts(const ExplicitPorts& explicitPorts, const DeviceListing& devices,
                                  const std::string& devFolder) {
    std::vector<PortMapping> result;
    std::set<int> taken;
    std::set<std::string> mappedDevices;
    for (const auto& [number, device] : explicitPorts) {
        // A repeated number is skipped before its device is noted as mapped, so that device can
        // still get a free number below.
        if (!taken.insert(number).second) continue;
        result.push_back({number, device, ""});
        mappedDevices.insert(device);
    }
    std::set<std::string> present(devices.devNames.begin(), devices.devNames.end());
    int next = 1;
    for (const char* family : {"ttyS", "ttyUSB", "ttyACM"}) {
        for (int i = 0;; ++i) {
            std::string name = family + std::to_string(i);
            if (!present.count(name)) break;
            std::string device = devFolder + name;
            // An explicitly mapped device is passed over but the count goes on: with ttyUSB0
            // mapped, ttyUSB1 is still found.
            if (mappedDevices.count(device)) continue;
            // next only moves up and is shared by all families and the other devices. With COM1
            // and COM3 reserved, the first two devices found become COM2 and COM4.
            while (taken.count(next))
                ++next;
            taken.insert(next);
            result.push_back({next, device, ""});
        }
    }
    for (const std::string& device : devices.others) {
        if (mappedDevices.count(device)) continue;
        while (taken.count(next))
            ++next;
        taken.insert(next);
        result.push_back({next, device, ""});
    }
    // The links are walked in name order, so when several point at one device the last name stays.
    for (PortMapping& p : result)
        for (const auto& [link, target] : devices.byId)
            if (target == p.device) p.byIdName = link;
    std::sort(result.begin(), result.end(),
              [](const PortMapping& a, const PortMapping& b) { return a.number < b.number; });
    return result;
}

int PortNumberOfText(const std::string& entry) {
    if (entry.size() < 3 || entry.compare(0, 3, "COM") != 0) return 0;
    std::string digits = entry.substr(3, 20);
    std::size_t used = 0;
    int n = 0;
    try {
        n = std::stoi(digits, &used, 10);
    } catch (const std::exception&) {
        used = 0;
    }
    // stoi stops at the first non-digit, so "12x" uses 2 of 3 characters and is refused. It also
    // accepts a leading plus or space, hence the separate tests; empty text leaves used at 0, so
    // digits[0] is not reached.
    if (used == 0 || used != digits.size() || digits[0] == '+' || digits[0] == ' ')
        throw std::invalid_argument("'" + digits + "' is not a valid integer value");
    return n;
}

void SortPortNames(std::vector<std::string>& names) {
    auto key = [](const std::string& s) {
        std::string k = s;
        k = UpperAscii(k);
        return k;
    };
    // Names that differ only in case compare equal, and the stable sort keeps them in the order
    // they came.
    std::stable_sort(names.begin(), names.end(),
                     [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
}
