#pragma once
#include <optional>
#include <string>
#include <vector>

// How a source file was written, so that saving it gives the same bytes back: its line end,
// whether its last line had one, a UTF-8 byte-order mark, and whether its text is UTF-8 (any
// other text is taken byte for byte as Latin-1).
enum class LineEnd { CrLf, Lf, Cr };

struct TextFileFormat {
    LineEnd lineEnd = LineEnd::CrLf;
    bool finalLineEnd = true;
    bool byteOrderMark = false;
    bool utf8 = false;
    bool operator==(const TextFileFormat&) const = default;
};

struct TextFileContent {
    std::vector<std::string> lines; // bytes, without line ends
    TextFileFormat format;
};

bool IsValidUtf8(const std::string& bytes);

// Why the editor will not take these bytes for text (NUL bytes), or nothing.
std::optional<std::string> BinaryReason(const std::string& bytes);

// Lines end at CR LF, CR or LF; the first line end found is the file's. A file with mixed line
// ends is saved with that first kind throughout.
TextFileContent SplitTextFile(const std::string& bytes);
std::string JoinTextFile(const std::vector<std::string>& lines, const TextFileFormat& format);
