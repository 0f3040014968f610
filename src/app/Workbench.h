#pragma once
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"
#include "library/LibraryIndex.h"
#include "transfer/SendControl.h"
#include "transfer/SendState.h"
#include <string>

// Program-wide state, created once in main and handed by reference to the windows. A test
// builds a fresh one in a line.
struct Workbench {
    std::string programFolder;  // ends in a separator
    std::string settingsFolder; // ends in a separator; where the three files live
    SendControl flags;
    bool FirstActivation = true; // the terminal window has not been activated yet
    ForthValues forth;
    WordTypeTable wordTypes; // filled once, by the word-types window's creation
    SendState send;  // shared by every sender
    Library library; // the loaded library files and their index

    std::string SettingsPath(const std::string& name) const { return settingsFolder + name; }
};
