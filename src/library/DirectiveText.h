#pragma once
#include "library/LibraryHost.h"

#include <cstdint>
#include <stdexcept>
#include <string>

// The parts of a directive-form text ("// #library \"core.fth\" sid=2") that loading a
// library reads: the quoted argument and the options.

// The characters strictly between the delimiter's first and last occurrence; empty when it
// occurs fewer than two times.
std::string QuotedText(const std::string& line, char delimiter);

// A directive whose argument cannot be understood (a double quote that nothing closes). Thrown,
// it ends the send at the directive's line.
class DirectiveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The argument of a directive-form text: the text between the first and the last double quote.
// A "// #" line without double quotes takes, as a user types it, the rest of the line after
// the keyword up to its options, trimmed: // #include lib/core.fth sid=2 names lib/core.fth.
// An option ("sid=", "delay=") stands after the argument and begins a word: after a blank, or
// right after the closing quote; lib/xsid=1.fth and "a sid=1.fth" hold none. Empty when there
// is none. Throws DirectiveError for a lone double quote.
std::string DirectiveArgument(const std::string& text);

// The path of a directive-form text (DirectiveArgument), backslashes taken as separators,
// resolved with ResolveBeside: beside the file that holds the directive, else beside
// CurrentFileName. An empty argument gives the folder.
std::string ResolveLibraryPath(const LibraryLoad& ctx, const std::string& text);

// The whole number after the option "sid=" (ignoring case), trimmed; 0 without one. Throws
// ConversionError for anything else (another option after it, "abc", beyond 32 bits).
std::int32_t SidOption(const std::string& text);

// The whole number after the option "delay=" (ignoring case); leading blanks are taken, trailing
// ones are not. 0 without one; throws ConversionError otherwise.
std::int32_t DelayOption(const std::string& text);
