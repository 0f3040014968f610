#pragma once
#include "platform/Dialogs.h"
#include <exception>
#include <utility>

// Runs one user command. An error raised inside it ends the command and its text is shown in a
// message box; the program goes on with the state reached. Errors never unwind through Qt.
template <class F> void RunCommand(Dialogs& dialogs, F&& command) {
    try {
        std::forward<F>(command)();
    } catch (const std::exception& e) {
        dialogs.ShowMessage(e.what());
    } catch (...) {
        dialogs.ShowMessage("Unknown error");
    }
}
