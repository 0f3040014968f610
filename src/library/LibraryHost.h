#pragma once
#include "platform/RichPane.h"

#include <cstdint>
#include <functional>
#include <string>

class Dialogs;
class WordTypeTable;
struct Library;

// What loading library files needs of the program: the message pane, the file that relative
// paths resolve against, and the displays that follow the library.
class LibraryHost {
public:
    virtual ~LibraryHost() = default;
    virtual RichPane& Messages() = 0;
    virtual std::string CurrentFileName() const = 0;
    virtual void SetLibraryGauge(std::int32_t count) = 0;
    virtual void LibrariesChanged() = 0; // LoadedLibraries changed (library list pane)
};

// Everything one load of library files works on.
struct LibraryLoad {
    Library& library;
    const WordTypeTable& wordTypes;
    LibraryHost& host;
    bool& stopRequested; // set when the index is full; a running send ends at its next line
    Dialogs& dialogs;
    // The library's text could not take the file: ends the running load with `reason` (its end
    // string) and makes the send fail with `failure` at the directive's line.
    std::function<void(const std::string& reason, const std::string& failure)> endLoad;
    // The file that holds the directive being obeyed; empty outside a send.
    std::string directiveFile;
    // When set, a file that exists but cannot be read is handed to it with the reason, and the
    // load goes on with the next file of a folder, instead of stopping with LibraryReadError.
    std::function<void(const std::string& path, const std::string& reason)> readFailed = nullptr;
    // False for loads one after another (those restored at start): their caller settles the
    // library once after the last (SettleLibrary), not after each.
    bool settleEach = true;
};
