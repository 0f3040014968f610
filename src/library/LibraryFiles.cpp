#include "library/LibraryFiles.h"

#include "platform/AsciiText.h"

#include "forth/SourceFile.h"
#include "library/DirectiveText.h"
#include "library/LibraryIndex.h"
#include "platform/Colour.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <new>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ".fth" of "lib/core.fth"; empty when the name has no dot.
std::string ExtensionOf(const std::string& path) {
    const std::string name = NameOf(path);
    std::size_t dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot);
}

// "64 MB" for the library's limit; a limit below a megabyte in bytes.
std::string TextAmount(std::size_t bytes) {
    constexpr std::size_t MB = 1024u * 1024u;
    return bytes >= MB ? std::to_string(bytes / MB) + " MB" : std::to_string(bytes) + " bytes";
}

} // namespace

std::string LibraryKey(const std::string& path) {
    std::error_code ec;
    const fs::file_time_type written = fs::last_write_time(fs::path(path), ec);
    if (ec) return {};
    const auto sys = std::chrono::file_clock::to_sys(written);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(sys.time_since_epoch()).count();
    std::time_t seconds = static_cast<std::time_t>(ms / 1000);
    long millis = static_cast<long>(ms % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &seconds);
#else
    localtime_r(&seconds, &local);
#endif
    char text[64];
    std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + n, sizeof text - n, ".%03ld", millis);
    return path + "+" + text;
}

void IndexFullOnce::ShowMessage(const std::string& text) {
    if (text != IndexFullMessage) {
        boxes_.ShowMessage(text);
        return;
    }
    if (told_) return;
    told_ = true;
    if (pane_)
        MessageLog(std::string("\r") + IndexFullMessage + "\r", Styles::Bold, Colours::Red, *pane_);
    else
        boxes_.ShowMessage(text);
}

LibraryLoad WithBoxes(const LibraryLoad& load, Dialogs& boxes) {
    return LibraryLoad{load.library, load.wordTypes,     load.host,       load.stopRequested, boxes,
                       load.endLoad, load.directiveFile, load.readFailed, load.settleEach};
}

void LoadLibraryFile(const LibraryLoad& ctx, const std::string& text) {
    const std::string path = ResolveLibraryPath(ctx, text);
    LoadLibraryPath(ctx, path, SidOption(text));
    if (ctx.settleEach) SettleLibrary(ctx);
}

std::vector<std::string> RememberedFiles(const LibraryLoad& ctx, const RememberedLoad& load,
                                         const std::string& settingsFolder,
                                         std::unordered_set<std::string>* named) {
    const std::string text = "\"" + RememberedPlace(load, settingsFolder) + "\"";
    std::vector<std::string> files = load.kind == RememberedLoad::Kind::File
                                         ? std::vector<std::string>{ResolveLibraryPath(ctx, text)}
                                         : LibraryDirFiles(ctx, text);
    if (named)
        std::erase_if(
            files, [named](const std::string& file) { return !named->insert(LibraryFileName(file)).second; });
    return files;
}

void SettleLibrary(const LibraryLoad& ctx) {
    if (!ctx.library.ReindexWanted) return;
    // A cancel pending for the send must not leave the library read up to its first line.
    bool full = false;
    ReindexLibrary(ctx.library, ctx.wordTypes, full, ctx.dialogs);
    if (full) ctx.stopRequested = true;
    ctx.host.SetLibraryGauge(ctx.library.IndexCount());
    ctx.host.LibrariesChanged();
}

std::string LibraryFileName(const std::string& path) {
    std::error_code ec;
    fs::path name = fs::weakly_canonical(fs::path(path), ec);
    if (ec) {
        ec.clear();
        name = fs::absolute(fs::path(path), ec).lexically_normal();
        if (ec) return path;
    }
    return name.string();
}

std::optional<AppendedFile> AppendLibraryFile(const LibraryLoad& ctx, const std::string& given,
                                              std::int32_t sid) {
    RichPane& pane = ctx.host.Messages();
    Library& library = ctx.library;
    if (!IsFileThere(given)) {
        MessageLog("\rLibrary File not found !! ", Styles::Bold, Colours::Red, pane);
        MessageLog(FileNameText(given), Styles::None, Colours::WindowText, pane);
        return std::nullopt;
    }
    // One file by one name, however it was reached, so that it is loaded once.
    const std::string path = LibraryFileName(given);
    const std::string key = LibraryKey(path);
    if (library.LoadedLibraries.Contains(key)) {
        MessageLogFocus("\rSkipping Library ", Styles::None, Colours::Green, pane);
        MessageLogFocus(FileNameText(path), Styles::None, Colours::WindowText, pane);
        MessageLogFocus(" already loaded", Styles::None, Colours::Green, pane);
        return std::nullopt;
    }
    SourceRead read = ReadSourceFile(path);
    if (!read.ok) {
        if (!ctx.readFailed)
            throw LibraryReadError("Cant read library file " + FileNameText(path) + ": " + read.error);
        ctx.readFailed(path, read.error);
        return std::nullopt;
    }

    const auto fileNumber = static_cast<std::int32_t>(library.LoadedLibraries.size());
    const auto firstLine = static_cast<std::int32_t>(library.LibraryLines.size());
    MessageLogFocus("\rLoading library ", Styles::Bold, Colours::Purple, pane);
    MessageLogFocus(FileNameText(path), Styles::None, Colours::WindowText, pane);

    // The text as a whole is bounded, so a folder of large files cannot exhaust the memory. A
    // file that does not fit leaves no part of itself behind and is not listed as loaded.
    bool appended = library.LibraryLines.Characters() + TextSize(read.lines) <= library.TextLimit;
    if (appended) {
        LibraryText& lines = library.LibraryLines;
        try {
            // Reserving exactly what each file needs would move every line of the library
            // again for each file of a folder.
            const std::size_t need = lines.size() + read.lines.size();
            if (need > lines.capacity()) {
                try {
                    lines.reserve(std::max(need, 2 * lines.capacity()));
                } catch (const std::bad_alloc&) {
                    lines.reserve(need);
                }
            }
            for (std::string& line : read.lines)
                lines.push_back(std::move(line));
        } catch (const std::bad_alloc&) {
            lines.TruncateTo(static_cast<std::size_t>(firstLine));
            appended = false;
        }
    }
    if (!appended) {
        if (ctx.endLoad)
            ctx.endLoad("Cant open library file   " + key, "the library is full (" +
                                                               TextAmount(library.TextLimit) +
                                                               " of text): " + FileNameText(path));
        return std::nullopt;
    }
    library.LoadedLibraries.push_back(key);
    library.LibraryPaths.push_back(path);
    library.LibraryFirstLines.push_back(firstLine);
    library.LibrarySids.push_back(sid);

    MessageLogFocus("\tIndexing Library\t", Styles::None, Colours::Purple, pane);
    return AppendedFile{fileNumber, firstLine, sid};
}

void LibraryFileIndexed(const LibraryLoad& ctx) {
    // The gauge tells the capacity left from the moment a library is loaded, not only once a
    // send has written a line.
    ctx.host.SetLibraryGauge(ctx.library.IndexCount());
    ctx.host.LibrariesChanged();
    MessageLogFocus("Index Lines " + std::to_string(ctx.library.IndexCount()), Styles::None, Colours::Purple,
                    ctx.host.Messages());
}

void LoadLibraryPath(const LibraryLoad& ctx, const std::string& path, std::int32_t sid) {
    const std::optional<AppendedFile> file = AppendLibraryFile(ctx, path, sid);
    if (!file) return;
    IndexLines(ctx.library, ctx.wordTypes, file->fileNumber, file->firstLine, sid, ctx.stopRequested,
               ctx.dialogs);
    LibraryFileIndexed(ctx);
}

void LoadLibraryDir(const LibraryLoad& ctx, const std::string& text) {
    const std::int32_t sid = SidOption(text);
    for (const std::string& path : LibraryDirFiles(ctx, text))
        LoadLibraryPath(ctx, path, sid);
    if (ctx.settleEach) SettleLibrary(ctx);
}

std::vector<std::string> LibraryDirFiles(const LibraryLoad& ctx, const std::string& text) {
    (void)SidOption(text); // a bad number stops the load before any file
    const std::string argument = NativeSeparators(DirectiveArgument(text));
    const std::string current = ctx.host.CurrentFileName();
    std::string dir, extension, skip;
    std::error_code ec;
    const std::string named =
        argument.empty()
            ? std::string()
            : fs::path(ResolveLibraryPath(ctx, "\"" + argument + "\"")).lexically_normal().string();
    if (!argument.empty() && (NameOf(argument).empty() || fs::is_directory(fs::path(named), ec))) {
        // A folder alone ("lib/", or a name that is one) is read as the directive without
        // argument reads the sent file's folder: its files with the sent file's extension.
        dir = NameOf(named).empty() ? named : named + static_cast<char>(fs::path::preferred_separator);
        extension = ExtensionOf(current);
        if (FolderOf(current) == dir) skip = NameOf(current);
    } else if (!argument.empty()) {
        // Only the folder and the extension of the pattern count.
        const std::string folder = FolderOf(argument);
        dir = folder.empty() ? FolderOf(current) : FolderOf(ResolveLibraryPath(ctx, "\"" + folder + "\""));
        extension = ExtensionOf(argument);
    } else {
        if (current.empty()) return {}; // no folder to look in
        dir = FolderOf(current);
        extension = ExtensionOf(current);
        skip = NameOf(current);
    }
    if (!fs::is_directory(fs::path(dir.empty() ? "." : dir), ec)) {
        // A folder that is not there is told of; a folder without a match is not.
        MessageLog("\rLibrary folder not found !! ", Styles::Bold, Colours::Red, ctx.host.Messages());
        MessageLog(FileNameText(dir), Styles::None, Colours::WindowText, ctx.host.Messages());
        return {};
    }
    std::vector<std::string> names;
    for (fs::directory_iterator it(fs::path(dir.empty() ? "." : dir), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (EndsWithIgnoringCase(name, extension) && name != skip) names.push_back(std::move(name));
    }
    std::sort(names.begin(), names.end());
    for (std::string& name : names)
        name = dir + name;
    return names;
}
