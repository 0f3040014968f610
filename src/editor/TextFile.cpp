/*
 * Cuts the bytes of a text file into lines and line ends, and puts them together again.
 * ScanTextFile does the cutting and yields views into the caller's bytes; SplitTextFile runs it
 * and copies the views into strings that stand alone. The format found on the way goes to
 * JoinTextFile with the lines and breaks, which rebuilds the bytes, byte-order mark included.
 */
#include "editor/TextFile.h"
#include "platform/WholeFile.h"

// Works out each character's value, since the range test needs it: E2 82 AC gives 0x2, then 0x82,
// then 0x20AC, which is above the 0x800 that three bytes must reach. Empty input is valid.
bool IsValidUtf8(const std::string& bytes) {
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        int follow = 0;
        unsigned minimum = 0, code = 0;
        if ((c & 0xE0) == 0xC0) {
            follow = 1, minimum = 0x80, code = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2, minimum = 0x800, code = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3, minimum = 0x10000, code = c & 0x07;
        } else {
            return false;
        }
        // n - i counts the lead byte too: with E2 82 at the end, 2 bytes are left and 2 must
        // follow, so one is lacking. The test also keeps the reads below inside the data.
        if (n - i <= static_cast<std::size_t>(follow)) return false; // cut short
        for (int k = 1; k <= follow; ++k) {
            const unsigned char f = p[i + static_cast<std::size_t>(k)];
            if ((f & 0xC0) != 0x80) return false;
            code = (code << 6) | (f & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are no UTF-8.
        if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += static_cast<std::size_t>(follow) + 1;
    }
    return true;
}

std::optional<std::string> BinaryReason(const std::string& bytes) {
    if (bytes.find('\0') != std::string::npos) return "it holds NUL bytes, so it is no text file";
    return std::nullopt;
}

const char* LineEndBytes(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf:
        return "\r\n";
    case LineEnd::Lf:
        return "\n";
    case LineEnd::Cr:
        return "\r";
    case LineEnd::None:
        break;
    }
    return "";
}

// The views hold only while bytes lives unchanged. "a\r\nb\n" gives the lines "a", "b" and "" with
// the breaks CrLf and Lf; empty input gives one empty line and no break.
TextFileLines ScanTextFile(const std::string& bytes) {
    TextFileLines out;
    std::size_t i = 0;
    if (bytes.compare(0, 3, Utf8Bom) == 0) {
        out.format.byteOrderMark = true;
        i = 3;
    }
    out.format.utf8 = IsValidUtf8(bytes);
    const std::string_view all(bytes);
    std::size_t counts[3] = {0, 0, 0};
    for (;;) {
        const std::size_t end = all.find_first_of("\r\n", i);
        out.lines.push_back(all.substr(i, end == std::string_view::npos ? std::string_view::npos : end - i));
        if (end == std::string_view::npos) break;
        LineEnd kind = LineEnd::Lf;
        i = end + 1;
        if (all[end] == '\r') {
            kind = LineEnd::Cr;
            if (i < all.size() && all[i] == '\n') {
                kind = LineEnd::CrLf;
                ++i;
            }
        }
        out.breaks.push_back(kind);
        ++counts[static_cast<int>(kind)];
    }
    if (!out.breaks.empty()) {
        std::size_t most = 0;
        // File order and the strict comparison let the first seen win a tie: one Lf, then one
        // CrLf, gives Lf.
        for (LineEnd seen : out.breaks) {
            if (counts[static_cast<int>(seen)] > most) {
                most = counts[static_cast<int>(seen)];
                out.format.lineEnd = seen;
            }
        }
    }
    return out;
}

TextFileContent SplitTextFile(const std::string& bytes) {
    TextFileLines scan = ScanTextFile(bytes);
    TextFileContent out;
    out.lines.assign(scan.lines.begin(), scan.lines.end());
    out.breaks = std::move(scan.breaks);
    out.format = scan.format;
    return out;
}

std::string JoinTextFile(const std::vector<std::string>& lines, const std::vector<LineEnd>& breaks,
                         const TextFileFormat& format) {
    // An upper bound, as no line end is longer than two bytes.
    std::size_t size = format.byteOrderMark ? 3 : 0;
    for (const auto& line : lines)
        size += line.size() + 2;
    std::string out;
    out.reserve(size);
    if (format.byteOrderMark) out += Utf8Bom;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        out += lines[i];
        if (i + 1 == lines.size()) break;
        const LineEnd end = i < breaks.size() && breaks[i] != LineEnd::None ? breaks[i] : format.lineEnd;
        out += LineEndBytes(end);
    }
    return out;
}
