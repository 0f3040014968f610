#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// How a source file was written, so that saving it gives the same bytes back: each line's own
// line end, the most common one (for edited and new lines), a UTF-8 byte-order mark, and whether
// its text is UTF-8 (any other text is taken byte for byte as Latin-1).
enum class LineEnd : std::uint8_t { CrLf, Lf, Cr, None };

// What a new file ends its lines with.
#ifdef _WIN32
constexpr LineEnd PlatformLineEnd = LineEnd::CrLf;
#else
constexpr LineEnd PlatformLineEnd = LineEnd::Lf;
#endif

const char* LineEndBytes(LineEnd end);

struct TextFileFormat {
    LineEnd lineEnd = PlatformLineEnd; // the file's most common; the first of equals wins
    bool byteOrderMark = false;
    bool utf8 = false;
    bool operator==(const TextFileFormat&) const = default;
};

// A text as lines: one more line than it has line ends, so that a text ending in a line end has
// an empty last line, and breaks[i] is what follows lines[i].
struct TextFileContent {
    std::vector<std::string> lines; // bytes, without line ends; never empty
    std::vector<LineEnd> breaks;    // lines.size() - 1 of them
    TextFileFormat format;
};

// The same without copying: each line a view into the bytes it was found in.
struct TextFileLines {
    std::vector<std::string_view> lines; // never empty
    std::vector<LineEnd> breaks;
    TextFileFormat format;
};

bool IsValidUtf8(const std::string& bytes);

// Why the editor will not take these bytes for text (NUL bytes), or nothing.
std::optional<std::string> BinaryReason(const std::string& bytes);

// Only CR LF, CR and LF end lines; every other character, Unicode's separators included, is text.
TextFileContent SplitTextFile(const std::string& bytes);
TextFileLines ScanTextFile(const std::string& bytes);
// A break that is missing or None takes the format's line end.
std::string JoinTextFile(const std::vector<std::string>& lines, const std::vector<LineEnd>& breaks,
                         const TextFileFormat& format);
