#pragma once
#include "transfer/SendSession.h"

#include <functional>
#include <string>

struct SendContext;

// What the library windows need of the rest of the program; the program sets these once all
// its windows exist. A window test sets its own.
struct LibraryPeers {
    // Runs work that needs the send state, the library and the port, at any time: between two
    // lines of a send as well.
    std::function<void(const std::function<void(SendContext&)>&)> withContext;
    // Starts a send, unless one is running already (then the user is told, nothing runs).
    std::function<void(SendSession::Job)> runSend;
    // Starts a library load in steps in the place of a send (false, the user told, while a
    // send or a load runs); done runs when it is over. loadRunning: one such load runs.
    std::function<bool(SendSession::Job, std::function<void()> done)> runLoad;
    std::function<bool()> loadRunning;
    std::function<std::string()> currentFileName;
    std::function<void(const std::string&)> setCurrentFileName;
    std::function<void()> showWordTypes;  // the word-types window
    std::function<void()> refreshManager; // RefreshLibraryManager
    std::function<void()> libraryCleared; // the manager's panes and word list empty
};
