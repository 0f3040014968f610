#pragma once
#include <optional>
#include <string>
#include <vector>

// Splits text into lines at CR LF, a lone CR or a lone LF. Line ends are dropped, a last line
// without an end counts, and no empty entry follows a final line end. Bytes pass unchanged.
std::vector<std::string> SplitSourceLines(const std::string& text);

// Reads a regular file whole, as bytes, and splits it as above. Empty when it cannot be read
// (missing, a folder, a device, no permission).
std::optional<std::vector<std::string>> ReadSourceLines(const std::string& path);
