#include "library/DirectiveText.h"

#include "forth/SourceFile.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace {

std::size_t Quotes(const std::string& text) {
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
}

// Where a "// #" line's argument begins: past the keyword and the blanks before it.
std::size_t AfterKeyword(const std::string& text) {
    std::size_t at = 4;
    while (at < text.size() && IsBlankOrControl(text[at]))
        ++at;
    while (at < text.size() && IsAsciiLetter(text[at]))
        ++at;
    return at;
}

// The options stand after the argument, each a word of its own: past a quoted argument's
// closing quote, else past the keyword, and at the start of a word, so that neither a path
// such as lib/xsid=1.fth nor a quoted "a sid=1.fth" holds one. npos when there is none.
std::size_t OptionAt(const std::string& text, const std::string& lower, const char* name) {
    const std::size_t from =
        Quotes(text) >= 2 ? text.rfind('"') + 1 : (text.starts_with("// #") ? AfterKeyword(text) : 0);
    for (std::size_t o = lower.find(name, from); o != std::string::npos; o = lower.find(name, o + 1))
        if (o == from || IsBlankOrControl(text[o - 1])) return o;
    return std::string::npos;
}

// The text after the option "name=" (ignoring case), or nothing when there is none.
bool OptionText(const std::string& text, const char* name, std::string& value) {
    const std::size_t at = OptionAt(text, LowerAscii(text), name);
    if (at == std::string::npos) return false;
    value = text.substr(at + std::string(name).size());
    return true;
}

} // namespace

std::string QuotedText(const std::string& line, char delimiter) {
    std::size_t p = line.find(delimiter);
    std::size_t q = line.rfind(delimiter);
    if (p == std::string::npos || q == p) return {};
    return line.substr(p + 1, q - p - 1);
}

std::string DirectiveArgument(const std::string& text) {
    const std::size_t quotes = Quotes(text);
    if (quotes >= 2) return QuotedText(text, '"');
    if (quotes == 1)
        throw DirectiveError("a double quote opens the directive's argument but none closes it: " + text);
    if (!text.starts_with("// #")) return {};
    const std::size_t at = AfterKeyword(text);
    const std::string lower = LowerAscii(text);
    std::size_t end = text.size();
    for (const char* option : {"sid=", "delay="})
        end = std::min(end, OptionAt(text, lower, option));
    return TrimBlanks(text.substr(at, end - at));
}

std::string ResolveLibraryPath(const LibraryLoad& ctx, const std::string& text) {
    return ResolveBeside(NativeSeparators(DirectiveArgument(text)), ctx.directiveFile,
                         ctx.host.CurrentFileName());
}

std::int32_t SidOption(const std::string& text) {
    std::string value;
    if (!OptionText(text, "sid=", value)) return 0;
    return ConvertInteger(TrimBlanks(value));
}

std::int32_t DelayOption(const std::string& text) {
    std::string value;
    if (!OptionText(text, "delay=", value)) return 0;
    return ConvertInteger(TrimLeadingBlanks(value));
}
