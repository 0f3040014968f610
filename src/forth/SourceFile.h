#pragma once
#include <cstddef>
#include <string>
#include <vector>

// Reading the source files that get sent or indexed, and the path rules of the names that
// source files and directives give.

// Larger files and longer lines are no Forth source; refusing them keeps memory bounded and
// the board safe from a line it cannot take.
constexpr std::size_t SourceFileLimit = 16u * 1024u * 1024u;
constexpr std::size_t SourceLineLimit = 64u * 1024u;

struct SourceRead {
    bool ok = false;
    std::vector<std::string> lines; // without their ends; a last line without an end counts
    std::string error;              // why not, when !ok: "not a regular file", "holds a NUL character" ...
};

// Reads a regular file as 8-bit text, split at CR LF, CR or LF. FIFOs, devices, folders, files
// beyond SourceFileLimit, lines beyond SourceLineLimit and text holding a NUL byte are refused.
// A leading UTF-8 byte-order mark is dropped.
SourceRead ReadSourceFile(const std::string& path);

// Whether something other than a folder is there: what a library load takes for a file (one it
// cannot read is told of when it is read).
bool IsFileThere(const std::string& path);

// A name beginning with a drive letter and a colon, with two backslashes (a network share) or
// with "/" is absolute.
bool IsAbsoluteName(const std::string& name);

// The path up to and including its last separator; empty when it has none.
std::string FolderOf(const std::string& path);

// The path after its last separator.
std::string NameOf(const std::string& path);

// Backslashes become "/" where "/" is the folder separator: sources written on Windows say
// lib\core.fth.
std::string NativeSeparators(const std::string& path);

// The path itself when it exists; otherwise, part by part, a missing part is replaced by the
// one entry of its folder whose name matches it ignoring case (Core.FTH for core.fth). The
// path is given back unchanged when no such unique match exists.
std::string MatchIgnoringCase(const std::string& path);

// name made absolute against the folder of currentFile, then matched ignoring case.
std::string ResolveAgainst(const std::string& name, const std::string& currentFile);

// The name a directive gives, looked for beside the file that holds the directive first (an
// included file naming its neighbours), then beside the file being sent (where every name was
// looked for once, so older projects keep working). When it is in neither place, the path
// beside the holder.
std::string ResolveBeside(const std::string& name, const std::string& holder, const std::string& sentFile);

// Where a list of lines came from, so that a failure can name "path:line:". The lines of one
// list are consecutive lines of one file: line i of the list is line OriginLine + i (0-based)
// of OriginFile. An empty OriginFile means the lines came from no file (typed or generated).
struct LineOrigin {
    std::string file;
    std::int32_t line = 0;
};
