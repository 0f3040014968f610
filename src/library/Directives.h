#pragma once
#include <cstdint>
#include <string>

struct SendContext;

// The keyword of a directive line: the first word after "// #" (blanks may stand between),
// lower-cased; empty when the line is no directive. Only "library", "include", "libdir",
// "reload" and "send" act.
std::string DirectiveKeyword(const std::string& line);

// Acts on a line that begins with "// #" just before the engine sends it; other lines, and
// directive lines whose keyword is none of the five, are left alone. Only the keyword's own
// action runs, so a path holding "send" or "library" means nothing. Errors (a library file
// that cannot be read, an option that is no number) are thrown, ending the send.
void DoDirective(SendContext& ctx, const std::string& line);

// Moves SendPos past the directive line (unless it equals SendEnd), suspends the list and
// loads the quoted file with the line's "sid=" number. When the stack is full the load has
// been ended instead.
void IncludeDirective(SendContext& ctx, const std::string& line);

// Moves SendPos past the directive line (unless it equals SendEnd), then writes the quoted
// text with CR LF, pauses "delay=" ms, writes ACK CR LF and pauses 20 ms. No reply is awaited.
void SendDirective(SendContext& ctx, const std::string& line);

// Logs "\rSending: " and the text, writes the text to the port, then pauses ms without
// processing events (none for ms <= 0).
void SendRaw(SendContext& ctx, const std::string& text, std::int32_t ms);

// The characters strictly between the delimiter's first and last occurrence; empty when it
// occurs fewer than two times.
std::string QuotedText(const std::string& line, char delimiter);

// The double-quoted path of a directive-form text, backslashes taken as separators, made
// absolute against the folder of CurrentFileName unless it begins with a drive, "\\" or "/",
// then matched ignoring case where the exact name is missing. An empty argument gives the folder.
std::string ResolveLibraryPath(const SendContext& ctx, const std::string& text);

// The whole number after the first "sid=" (ignoring case), trimmed; 0 without one. Throws
// ConversionError for anything else (another option after it, "abc", beyond 32 bits).
std::int32_t SidOption(const std::string& text);

// The whole number after the first "delay=" (ignoring case); leading blanks are taken, trailing
// ones are not. 0 without one; throws ConversionError otherwise.
std::int32_t DelayOption(const std::string& text);
