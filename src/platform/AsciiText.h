#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// Texts are 8-bit: case and blanks are ASCII's only, whatever the locale says.
inline char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}
inline char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
inline bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
// Space and every control character: what separates words on a source line.
inline bool IsBlankOrControl(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

std::string UpperAscii(std::string_view text);
std::string LowerAscii(std::string_view text);
bool SameIgnoringCase(std::string_view a, std::string_view b);
bool EndsWithIgnoringCase(std::string_view text, std::string_view tail);

// Without the characters of code 32 and below at both ends (or at the start only).
std::string TrimBlanks(std::string_view text);
std::string TrimLeadingBlanks(std::string_view text);
// Without spaces and tabs at both ends, as settings files are read.
std::string TrimSpaces(std::string_view text);

// A decimal whole number within 32 bits, an optional sign first; nothing for any other text.
std::optional<std::int32_t> ParseWholeNumber(std::string_view text);

// A number field whose text is no whole number. The operation that needed the number stops,
// and its message names the text.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(const std::string& text);
};

// Whole decimal numbers within 32 bits, as typed; throws ConversionError otherwise.
std::int32_t ConvertInteger(const std::string& text);
