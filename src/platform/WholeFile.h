#pragma once
#include <cstddef>
#include <optional>
#include <string>

// Reading and writing files whole, safely against what may stand in a file's place: a link into
// another folder, a FIFO, a device, a file of absurd size, a file the user made read-only.

// No settings, library or source file comes near this; anything bigger is taken for a mistake.
constexpr std::size_t MaxWholeFileSize = 16u * 1024u * 1024u;

struct WholeFileRead {
    enum class Status {
        Ok,
        Missing,    // nothing of that name (a dangling link included)
        NotRegular, // a folder, FIFO, device or socket, directly or through a link
        TooLarge,   // bigger than the limit
        Unreadable, // there, but cannot be opened or read
    };
    Status status = Status::Missing;
    std::string data;  // the whole file when Ok, else empty
    std::string error; // when not Ok: a sentence naming the file, ready to show

    bool Ok() const { return status == Status::Ok; }
};

#include <cstdio>

// Creates a file of that name for writing, failing when anything (a link included) already has
// the name. Gives nothing on failure.
std::FILE* CreateExclusive(const std::string& path);

// Reads a regular file (a link to one is followed) of at most `limit` bytes. Never blocks on a
// FIFO and never reads more than limit + 1 bytes, however the file grows meanwhile.
WholeFileRead ReadWholeFile(const std::string& path, std::size_t limit = MaxWholeFileSize);

// Writes a file whole: into a temporary file created exclusively beside the file it replaces,
// flushed to the disk, then renamed over it. A crash, a full disk or a power cut leaves the old
// file or the whole new one, never a part. A link is followed to a regular file (dotfile
// folders), never to anything else. The new file keeps the old one's mode and, where the system
// allows, its owner; a file that did not exist gets the mode any new file gets under the umask.
// A file the user may not write, or that has no write permission at all, is left alone.
// Gives the reason, naming the file, when the write failed; the old file is then untouched.
std::optional<std::string> WriteWholeFile(const std::string& path, const std::string& data);

// Removes what a killed WriteWholeFile left beside path: regular files of the current user
// named as its temporary files are (".NAME.XXXXXX"), untouched for a minute, so that a save
// running at this moment in another process keeps its own. WriteWholeFile does this first.
void RemoveLeftoverTemporaries(const std::string& path);

// The UTF-8 byte-order mark some editors put in front of a text file.
inline const char* const Utf8Bom = "\xEF\xBB\xBF";
// Removes a leading mark; says whether there was one, so that a write can put it back.
bool StripUtf8Bom(std::string& text);

// A file name as 8-bit text for a message: the system's file-name encoding (UTF-8 here) decoded,
// each character beyond the 8-bit range shown as '?', bytes that are no valid sequence kept as
// they are. On Windows narrow names are in the 8-bit code page already and pass unchanged.
// Where a path goes straight into a window, convert it there without loss instead.
std::string FileNameText(const std::string& path);
