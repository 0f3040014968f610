#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "library/LibraryHost.h"
#include "library/RememberedLoads.h"
#include "platform/Dialogs.h"

// A library file that exists but cannot be read (unreadable, no regular file, too large, binary,
// a line too long). The load, and the command or send that asked for it, stop.
class LibraryReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A load's boxes that tell of a full index once, however many definers and files of the load
// meet it: in a box, or with a pane in the message pane, for the load at start, which nobody
// asked for just then and whose window is not yet the user's. Every other box passes through.
class IndexFullOnce : public Dialogs {
public:
    explicit IndexFullOnce(Dialogs& boxes, RichPane* pane = nullptr) : boxes_(boxes), pane_(pane) {}
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override { return boxes_.AskYesNo(text); }

private:
    Dialogs& boxes_;
    RichPane* pane_;
    bool told_ = false;
};

// The load with `boxes` in place of its own.
LibraryLoad WithBoxes(const LibraryLoad& load, Dialogs& boxes);

// text: directive form, the quoted path and optionally "sid=N". Loads and indexes the file
// unless it is loaded already and unchanged; logs why not otherwise. Throws LibraryReadError
// (unless ctx.readFailed takes it) and ConversionError (a bad "sid=").
void LoadLibraryFile(const LibraryLoad& ctx, const std::string& text);

// The same for a path already resolved.
void LoadLibraryPath(const LibraryLoad& ctx, const std::string& path, std::int32_t sid);

// LoadLibraryPath in its parts, for a load that indexes a large file in steps: the file read,
// appended and listed (nothing when it is not loaded, as LoadLibraryPath tells why), then, once
// its lines are indexed, the displays told and the count logged.
struct AppendedFile {
    std::int32_t fileNumber = 0;
    std::int32_t firstLine = 0;
    std::int32_t sid = 0;
};
std::optional<AppendedFile> AppendLibraryFile(const LibraryLoad& ctx, const std::string& path,
                                              std::int32_t sid);
void LibraryFileIndexed(const LibraryLoad& ctx);

// The one name the library knows a file by: absolute, without "." and ".." parts, doubled
// separators or symbolic links (lib/../core.fth, a link to it and its full path are one file).
// Listed, remembered and named in messages so.
std::string LibraryFileName(const std::string& path);

// text: directive form, a path pattern or none, optionally "sid=N". With a pattern such as
// lib\*.fth, every entry of its folder with its extension is loaded; without one, every other
// entry of the folder of CurrentFileName with the same extension; with a folder alone (lib/),
// the entries of that folder with the extension of CurrentFileName. A folder that is not there
// is named in the message pane. Entries are taken in name
// order, so which of two definitions wins does not depend on the file system.
void LoadLibraryDir(const LibraryLoad& ctx, const std::string& text);
// The files LoadLibraryDir loads, in its order, each with its folder.
std::vector<std::string> LibraryDirFiles(const LibraryLoad& ctx, const std::string& text);

// The files a load the library list keeps names (a file, or a folder with its mask), in the
// order they are loaded, as its buttons loaded them; a relative entry is read beside the
// settings file (RememberedPlace). With `named`, the files an earlier load of the same start
// named already (a file that a remembered folder holds too) are left out, and those given are
// added to it.
std::vector<std::string> RememberedFiles(const LibraryLoad& ctx, const RememberedLoad& load,
                                         const std::string& settingsFolder,
                                         std::unordered_set<std::string>* named = nullptr);

// Reads the library again when a file loaded taught defining words that files loaded before it
// may use (Library::ReindexWanted); the loads call it once they are done.
void SettleLibrary(const LibraryLoad& ctx);

// The LoadedLibraries line of a file: its path, "+" and its modification time as local date
// and time to the millisecond. Empty when the file has no modification time.
std::string LibraryKey(const std::string& path);
