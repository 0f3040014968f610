#include "library/DirectiveText.h"

#include "forth/SourceFile.h"
#include "platform/AsciiText.h"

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

std::string ResolveLibraryPath(const LibraryLoad& ctx, const std::string& text) {
    return ResolveBeside(NativeSeparators(QuotedText(text, '"')), ctx.directiveFile,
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
