/*
 * Case conversion, comparison, trimming and whole-number parsing that depend on no locale and keep
 * no state. The public trims share one template that takes the test for a blank as a parameter.
 * ConvertInteger relies on ParseWholeNumber and turns its empty result into an exception.
 */
#include "platform/AsciiText.h"

std::string UpperAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiUpper(c);
    return out;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = AsciiLower(c);
    return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (AsciiLower(a[i]) != AsciiLower(b[i])) return false;
    return true;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view tail) {
    // The sizes are compared first because the subtraction is unsigned and would wrap for a longer
    // tail. An empty tail matches any text.
    return tail.size() <= text.size() && SameIgnoringCase(text.substr(text.size() - tail.size()), tail);
}

namespace {
template <class Blank> std::string Trimmed(std::string_view text, Blank blank, bool end) {
    std::size_t b = 0, e = text.size();
    while (b < e && blank(text[b]))
        ++b;
    while (end && e > b && blank(text[e - 1]))
        --e;
    return std::string(text.substr(b, e - b));
}
} // namespace

std::string TrimBlanks(std::string_view text) {
    return Trimmed(text, IsBlankOrControl, true);
}

std::string TrimLeadingBlanks(std::string_view text) {
    return Trimmed(text, IsBlankOrControl, false);
}

std::string TrimSpaces(std::string_view text) {
    return Trimmed(
        text, [](char c) { return c == ' ' || c == '\t'; }, true);
}

ConversionError::ConversionError(const std::string& text)
    : std::runtime_error("'" + text + "' is not a valid integer value") {}

std::optional<std::int32_t> ParseWholeNumber(std::string_view text) {
    std::size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // An empty text or a lone sign has no digits and is no number.
    if (i == text.size()) return std::nullopt;
    std::int64_t value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
        // Tested after each digit, so value stays below 64-bit overflow however long the text is.
        // The limit is one above the largest positive number because -2147483648 is valid;
        // 2147483648 without the minus is turned away below.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) value = -value;
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<std::int32_t>(value);
}

std::int32_t ConvertInteger(const std::string& text) {
    auto n = ParseWholeNumber(text);
    if (!n) throw ConversionError(text);
    return *n;
}
