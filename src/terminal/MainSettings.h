#pragma once
#include "forth/ForthValues.h"
#include "platform/Colour.h"

#include <cstdint>
#include <string>
#include <vector>

class IniFile;

// Outer size and place of a window on the screen.
struct WindowPlace {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;

    bool operator==(const WindowPlace&) const = default;
};

// Everything "KelpoTED.ini" keeps, with the defaults a missing entry reads as.
struct MainSettingsValues {
    std::string LastUpdate; // written only

    // List indexes; -1 is no selection.
    int Baud = 6;     // "9600"
    int Port = 1;     // the first port after "<none>"
    int StopBits = 2; // "2"
    int DataBits = 4; // "8"

    std::string Font = "MS Sans Serif";
    ColourValue Colour = Colours::WindowBackground;
    ColourValue FontColour = Colours::Rgb(100, 0, 0);

    int FilterIndex = 1;
    std::string LastFile;
    bool DTRLow = false;
    bool Reconnect = true; // reopen a port that went away

    WindowPlace Term{375, 512, 506, 287};
    WindowPlace Editor{406, 474, 98, 287};
    bool showED = false;
    WindowPlace LibMan{367, 302, 882, 287};
    bool showLM = true;
    WindowPlace LibList{329, 205, 882, 592};
    bool showLL = true;

    bool Echo = false;
    bool Simple = false;

    ForthValues forth; // SID values, definer words and their terminators

    bool operator==(const MainSettingsValues&) const = default;
};

// Missing entries and integers that do not read as whole numbers give the defaults above. The
// heights are read under HeightTERM etc., which names match without regard to case.
MainSettingsValues ReadMainSettings(const IniFile& ini);

// Writes the 51 entries in their fixed order; entries already there keep their place and the
// spelling of their key, everything else in the file stays as it is.
void WriteMainSettings(IniFile& ini, const MainSettingsValues& values);

// A stored place made usable on the screens at hand (their available areas, the primary one
// first): no larger than the screen that holds its corner or most of it (the primary when
// none), its top edge (the title bar) inside that screen, and at least a strip of it on the
// screen; a window showing less comes back wholly inside.
WindowPlace KeepOnScreen(const WindowPlace& place, const std::vector<WindowPlace>& screens);
constexpr int OnScreenWidth = 100; // what stays visible at least (less of a smaller window)
constexpr int OnScreenHeight = 50;

// The folder part of a path, with its trailing separator; empty when the path holds none.
std::string FolderPart(const std::string& path);
