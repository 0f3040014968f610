#include "library/DirectiveText.h"

#include "forth/SourceFile.h"
#include "platform/AsciiText.h"

#include <algorithm>

namespace {

// The text after the first "name=" (ignoring case), or nothing when there is none.
bool OptionText(const std::string& text, const char* name, std::string& value) {
    const std::string key = name;
    std::size_t at = LowerAscii(text).find(key);
    if (at == std::string::npos) return false;
    value = text.substr(at + key.size());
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
    const std::size_t quotes = static_cast<std::size_t>(std::count(text.begin(), text.end(), '"'));
    if (quotes >= 2) return QuotedText(text, '"');
    if (quotes == 1)
        throw DirectiveError("a double quote opens the directive's argument but none closes it: " + text);
    if (!text.starts_with("// #")) return {};
    std::size_t at = 4;
    while (at < text.size() && IsBlankOrControl(text[at]))
        ++at;
    while (at < text.size() && IsAsciiLetter(text[at]))
        ++at;
    // The options stand last on the line, each after a blank.
    const std::string lower = LowerAscii(text);
    std::size_t end = text.size();
    for (const char* option : {"sid=", "delay="}) {
        for (std::size_t o = lower.find(option, at); o != std::string::npos; o = lower.find(option, o + 1)) {
            if (o == at || IsBlankOrControl(text[o - 1])) {
                end = std::min(end, o);
                break;
            }
        }
    }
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
