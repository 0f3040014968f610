#pragma once
#include <optional>
#include <string>

// Where a message pane line of the form "path:line: reason" points.
struct SourceLocation {
    std::string path;
    int line = 0; // 1-based
    bool operator==(const SourceLocation&) const = default;
};

// The shortest "path:N: " prefix wins, so a drive letter ("C:\x.fth:3: ...") stays in the path.
std::optional<SourceLocation> ParseSourceLocation(const std::string& text);
