#pragma once
#include "library/LibraryHost.h"

#include <cstdint>
#include <string>

// The parts of a directive-form text ("// #library \"core.fth\" sid=2") that loading a
// library reads: the quoted argument and the options.

// The characters strictly between the delimiter's first and last occurrence; empty when it
// occurs fewer than two times.
std::string QuotedText(const std::string& line, char delimiter);

// The double-quoted path of a directive-form text, backslashes taken as separators, resolved
// with ResolveBeside: beside the file that holds the directive, else beside CurrentFileName.
// An empty argument gives the folder.
std::string ResolveLibraryPath(const LibraryLoad& ctx, const std::string& text);

// The whole number after the first "sid=" (ignoring case), trimmed; 0 without one. Throws
// ConversionError for anything else (another option after it, "abc", beyond 32 bits).
std::int32_t SidOption(const std::string& text);

// The whole number after the first "delay=" (ignoring case); leading blanks are taken, trailing
// ones are not. 0 without one; throws ConversionError otherwise.
std::int32_t DelayOption(const std::string& text);
