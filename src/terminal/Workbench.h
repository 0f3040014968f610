#pragma once
#include "terminal/SharedValues.h"
#include <string>

// Program-wide state, created once in main and handed by reference to the windows. A test
// builds a fresh one in a line.
struct Workbench {
    std::string programFolder;  // ends in a separator
    std::string settingsFolder; // ends in a separator; where the three files live
    TerminalFlags flags;
    ForthValues forth;

    std::string SettingsPath(const std::string& name) const { return settingsFolder + name; }
};
