/*
 * Reads a source file into checked lines and turns file names found in sources into paths that
 * exist on disk. Reading either gives all the lines or an error text with no lines. Name
 * resolution builds on itself: a name is joined to the folder of a file, then corrected for upper
 * and lower case, and a second folder may be tried after that. The functions keep no state, but
 * their answers depend on the disk at the time of the call.
 */
#include "forth/SourceFile.h"

#include "platform/WholeFile.h"

#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsSeparator(char c) {
#ifdef _WIN32
    return c == '/' || c == '\\';
#else
    return c == '/';
#endif
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

SourceRead ReadSourceFile(const std::string& path) {
    SourceRead r;
    WholeFileRead file = ReadWholeFile(path, SourceFileLimit);
    switch (file.status) {
    case WholeFileRead::Status::Ok:
        break;
    case WholeFileRead::Status::Missing:
        r.error = "no such file";
        return r;
    case WholeFileRead::Status::NotRegular: {
        std::error_code ec;
        r.error = fs::is_directory(fs::path(path), ec) ? "it is a folder" : "not a regular file";
        return r;
    }
    case WholeFileRead::Status::TooLarge:
        r.error = "larger than " + std::to_string(SourceFileLimit / (1024u * 1024u)) + " MB";
        return r;
    case WholeFileRead::Status::Unreadable:
        r.error = file.error;
        return r;
    }
    std::string& text = file.data;
    // Windows editors put a byte-order mark in front; sent to the board it would spoil line 1.
    StripUtf8Bom(text);
    if (text.find('\0') != std::string::npos) {
        r.error = "not a text file (it holds a NUL character)";
        return r;
    }
    std::size_t start = 0;
    const std::size_t n = text.size();
    // i runs one past the text so that a last line without a line end is stored too. "a\r\n\nb"
    // gives "a", "" and "b"; an empty file gives no lines and still succeeds.
    for (std::size_t i = 0; i <= n; ++i) {
        if (i < n && text[i] != '\r' && text[i] != '\n') continue;
        if (i == n && start == n) break; // no empty entry after a final line end
        if (i - start > SourceLineLimit) {
            r.error = "line " + std::to_string(r.lines.size() + 1) + " is longer than " +
                      std::to_string(SourceLineLimit) + " characters";
            // Drops the lines already gathered, so a failed read never hands over part of a file.
            r.lines.clear();
            return r;
        }
        r.lines.emplace_back(text, start, i - start);
        // Steps over the LF of a CR LF pair, which would otherwise count as an extra empty line. A
        // CR or LF alone also ends a line.
        if (i + 1 < n && text[i] == '\r' && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    r.ok = true;
    return r;
}

// True for whatever exists and is not a folder, so it is wider than the regular-file test made
// when reading. An error while asking counts as not there.
bool IsFileThere(const std::string& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::status(std::filesystem::path(path), ec);
    return !ec && std::filesystem::exists(status) && !std::filesystem::is_directory(status);
}

// Drive and double-backslash forms count on every platform. A single leading backslash does not.
bool IsAbsoluteName(const std::string& name) {
    if (name.size() >= 2 && std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
    if (name.size() >= 2 && name[0] == '\\' && name[1] == '\\') return true;
    return !name.empty() && name[0] == '/';
}

// The separator stays on the end, so a name can be appended directly: "lib/a.f" gives "lib/". A
// bare name gives an empty folder.
std::string FolderOf(const std::string& path) {
    for (std::size_t i = path.size(); i > 0; --i)
        if (IsSeparator(path[i - 1])) return path.substr(0, i);
    return {};
}

std::string NameOf(const std::string& path) {
    return path.substr(FolderOf(path).size());
}

std::string NativeSeparators(const std::string& path) {
#ifdef _WIN32
    return path;
#else
    std::string p = path;
    for (char& c : p)
        if (c == '\\') c = '/';
    return p;
#endif
}

// With "lib/core.f" on disk, "Lib/Core.F" is mended part by part: "Lib" is looked up in ".",
// giving "lib/", then "Core.F" in "lib/". A path that exists as written is returned at once,
// before any folder is listed.
std::string MatchIgnoringCase(const std::string& path) {
    std::error_code ec;
    if (path.empty() || fs::exists(fs::path(path), ec)) return path;
    // Walk the parts; each one that is missing is looked for in the folder reached so far.
    std::string done;
    std::size_t pos = 0;
    while (pos < path.size() && IsSeparator(path[pos]))
        done += path[pos++];
    if (done.empty() && path.size() >= 2 && path[1] == ':') { // a drive prefix stays as written
        done = path.substr(0, 2);
        pos = 2;
        while (pos < path.size() && IsSeparator(path[pos]))
            done += path[pos++];
    }
    while (pos < path.size()) {
        std::size_t end = pos;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        std::string part = path.substr(pos, end - pos);
        std::string candidate = done + part;
        if (!fs::exists(fs::path(candidate), ec)) {
            std::string folder = done.empty() ? std::string(".") : done;
            std::string found;
            int matches = 0;
            for (fs::directory_iterator it(fs::path(folder), ec), last; !ec && it != last; it.increment(ec)) {
                std::string entry = it->path().filename().string();
                if (EqualIgnoringCase(entry, part)) {
                    found = entry;
                    ++matches;
                }
            }
            // No match, or several names differing only in case, gives back the path as it was
            // passed in, not half corrected, so no choice is made between equals.
            if (matches != 1) return path;
            candidate = done + found;
        }
        done = candidate;
        while (end < path.size() && IsSeparator(path[end]))
            done += path[end++];
        pos = end;
    }
    return done;
}

std::string ResolveAgainst(const std::string& name, const std::string& currentFile) {
    std::string path = IsAbsoluteName(name) ? name : FolderOf(currentFile) + name;
    return MatchIgnoringCase(path);
}

// For "b.f" named in "lib/a.f" while "main.f" is sent, "lib/b.f" is tried first and then "b.f".
// When neither exists the answer is "lib/b.f", so a returned path does not prove that the file is
// there.
std::string ResolveBeside(const std::string& name, const std::string& holder, const std::string& sentFile) {
    if (holder.empty() || IsAbsoluteName(name) || FolderOf(holder) == FolderOf(sentFile))
        return ResolveAgainst(name, sentFile);
    const std::string beside = ResolveAgainst(name, holder);
    std::error_code ec;
    if (fs::exists(fs::path(beside), ec)) return beside;
    const std::string fallback = ResolveAgainst(name, sentFile);
    return fs::exists(fs::path(fallback), ec) ? fallback : beside;
}
