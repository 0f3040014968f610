#include "terminal/MainSettings.h"

#include "platform/IniFile.h"

#include <algorithm>

namespace {

// The file holds colours as signed 32-bit numbers: system colours are the negative ones.
ColourValue ReadColour(const IniFile& ini, const char* key, ColourValue def) {
    return static_cast<ColourValue>(ini.ReadInteger("Window", key, static_cast<std::int32_t>(def)));
}

void WriteColour(IniFile& ini, const char* key, ColourValue value) {
    ini.WriteInteger("Window", key, static_cast<std::int32_t>(value));
}

// The writer spells the heights with a small h, the reader with a capital one; both are the same
// entry because names match without regard to case.
void ReadPlace(const IniFile& ini, const std::string& suffix, WindowPlace& place) {
    place.width = ini.ReadInteger("Form", "width" + suffix, place.width);
    place.height = ini.ReadInteger("Form", "Height" + suffix, place.height);
    place.left = ini.ReadInteger("Form", "left" + suffix, place.left);
    place.top = ini.ReadInteger("Form", "top" + suffix, place.top);
}

void WritePlace(IniFile& ini, const std::string& suffix, const WindowPlace& place) {
    ini.WriteInteger("Form", "width" + suffix, place.width);
    ini.WriteInteger("Form", "height" + suffix, place.height);
    ini.WriteInteger("Form", "left" + suffix, place.left);
    ini.WriteInteger("Form", "top" + suffix, place.top);
}

} // namespace

MainSettingsValues ReadMainSettings(const IniFile& ini) {
    MainSettingsValues v;
    v.Baud = ini.ReadInteger("Comms", "Baud", v.Baud);
    v.Port = ini.ReadInteger("Comms", "Port", v.Port);
    v.StopBits = ini.ReadInteger("Comms", "StopBits", v.StopBits);
    v.DataBits = ini.ReadInteger("Comms", "DataBits", v.DataBits);
    v.Font = ini.ReadString("Window", "Font", v.Font);
    v.Colour = ReadColour(ini, "Colour", v.Colour);
    v.FontColour = ReadColour(ini, "FontColour", v.FontColour);
    v.FilterIndex = ini.ReadInteger("File", "FilterIndex", v.FilterIndex);
    v.LastFile = ini.ReadString("File", "LastFile", v.LastFile);
    v.DTRLow = ini.ReadBool("Comms", "DTRLow", v.DTRLow);
    v.Reconnect = ini.ReadBool("Comms", "Reconnect", v.Reconnect);
    ReadPlace(ini, "TERM", v.Term);
    ReadPlace(ini, "ED", v.Editor);
    v.showED = ini.ReadBool("Form", "showED", v.showED);
    ReadPlace(ini, "LM", v.LibMan);
    v.showLM = ini.ReadBool("Form", "showLM", v.showLM);
    ReadPlace(ini, "LL", v.LibList);
    v.showLL = ini.ReadBool("Form", "showLL", v.showLL);
    v.Echo = ini.ReadBool("Term", "ECHO", v.Echo);
    v.Simple = ini.ReadBool("Transfer", "Simple", v.Simple);

    ForthValues& f = v.forth;
    f.CurrentSid = ini.ReadInteger("SID", "default", f.CurrentSid);
    f.SidDelay = ini.ReadInteger("SID", "delay", f.SidDelay);
    f.SidCommand = ini.ReadString("SID", "text", f.SidCommand);
    for (int i = 0; i < DefinerCount; ++i) {
        const std::string n = std::to_string(i + 1);
        f.DefinerWords[i] = ini.ReadString("Forth", "Define" + n, f.DefinerWords[i]);
        // A terminator is one character: only the low byte of what is stored counts.
        f.DefinerTerminators[i] =
            static_cast<std::uint8_t>(ini.ReadInteger("Forth", "Term" + n, f.DefinerTerminators[i]) & 0xFF);
    }
    return v;
}

void WriteMainSettings(IniFile& ini, const MainSettingsValues& v) {
    ini.WriteString("Date", "LastUpdate", v.LastUpdate);
    ini.WriteInteger("Comms", "Baud", v.Baud);
    ini.WriteInteger("Comms", "Port", v.Port);
    ini.WriteInteger("Comms", "StopBits", v.StopBits);
    ini.WriteInteger("Comms", "DataBits", v.DataBits);
    ini.WriteString("Window", "Font", v.Font);
    WriteColour(ini, "Colour", v.Colour);
    WriteColour(ini, "FontColour", v.FontColour);
    ini.WriteInteger("File", "FilterIndex", v.FilterIndex);
    ini.WriteString("File", "LastFile", v.LastFile);
    ini.WriteBool("Comms", "DTRLow", v.DTRLow);
    WritePlace(ini, "TERM", v.Term);
    WritePlace(ini, "ED", v.Editor);
    ini.WriteBool("Form", "showED", v.showED);
    WritePlace(ini, "LM", v.LibMan);
    ini.WriteBool("Form", "showLM", v.showLM);
    WritePlace(ini, "LL", v.LibList);
    ini.WriteBool("Form", "showLL", v.showLL);
    ini.WriteBool("Term", "ECHO", v.Echo);
    ini.WriteBool("Transfer", "Simple", v.Simple);
    // Not one of the file's fixed entries: written once it is switched off, so a file that never
    // was stays as it always looked.
    if (!v.Reconnect || ini.Find("Comms", "Reconnect")) ini.WriteBool("Comms", "Reconnect", v.Reconnect);

    const ForthValues& f = v.forth;
    ini.WriteInteger("SID", "default", f.CurrentSid);
    ini.WriteInteger("SID", "delay", f.SidDelay);
    ini.WriteString("SID", "text", f.SidCommand);
    for (int i = 0; i < DefinerCount; ++i) {
        const std::string n = std::to_string(i + 1);
        ini.WriteString("Forth", "Define" + n, f.DefinerWords[i]);
        ini.WriteInteger("Forth", "Term" + n, f.DefinerTerminators[i]);
    }
}

std::string FolderPart(const std::string& path) {
    std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

WindowPlace KeepOnScreen(const WindowPlace& place, const std::vector<WindowPlace>& screens) {
    if (screens.empty()) return place;
    // 64 bits: a stored width may be anything up to the largest integer.
    auto overlap = [](std::int64_t a, std::int64_t aLength, std::int64_t b, std::int64_t bLength) {
        return std::max<std::int64_t>(0, std::min(a + aLength, b + bLength) - std::max(a, b));
    };
    auto holds = [](const WindowPlace& s, int x, int y) {
        return x >= s.left && x - s.left < s.width && y >= s.top && y - s.top < s.height;
    };
    // The screen that holds the window's corner, else the one it overlaps most, else the primary.
    const WindowPlace* screen = nullptr;
    for (const WindowPlace& s : screens)
        if (!screen && holds(s, place.left, place.top)) screen = &s;
    const WindowPlace* most = &screens.front();
    std::int64_t best = 0;
    for (const WindowPlace& s : screens) {
        std::int64_t area = overlap(place.left, std::max(place.width, 0), s.left, s.width) *
                            overlap(place.top, std::max(place.height, 0), s.top, s.height);
        if (area > best) {
            best = area;
            most = &s;
        }
    }
    if (!screen) screen = most;
    if (screen->width <= 0 || screen->height <= 0) return place;
    WindowPlace out;
    out.width = std::clamp(place.width, 1, screen->width);
    out.height = std::clamp(place.height, 1, screen->height);
    const int seenWide = std::min(out.width, OnScreenWidth);
    const int seenHigh = std::min(out.height, OnScreenHeight);
    // A window partly on the screen stays where the user put it; one that shows less than a
    // strip comes back whole, as after a monitor was taken away.
    const int right = screen->left + screen->width, bottom = screen->top + screen->height;
    out.left = place.left;
    if (place.left > right - seenWide || place.left < screen->left + seenWide - out.width)
        out.left = std::clamp(place.left, screen->left, right - out.width);
    out.top = place.top;
    if (place.top > bottom - seenHigh) out.top = bottom - out.height;
    out.top = std::max(out.top, screen->top);
    return out;
}
