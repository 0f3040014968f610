/*
 * Obeys the "// #" lines that a send meets on its way to the serial port. DoDirective picks the
 * action by the line's keyword, and the helpers at the end take the quoted text and the options
 * out of the same line. The include and send actions share ctx.send: each moves SendPos past the
 * directive, so that the list resumes after it. An include then suspends the list and loads
 * another file, while a send writes straight to the port.
 */
#include "library/Directives.h"

#include "library/LibraryFiles.h"
#include "library/SourceFile.h"
#include "platform/Colour.h"
#include "terminal/ComPort.h"
#include "terminal/MessageLog.h"
#include "transfer/SendContext.h"
#include "transfer/SendState.h"
#include "transfer/TransferSettings.h"

namespace {

const char* const DirectivePrefix = "// #";

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string LowerCase(const std::string& s) {
    std::string l = s;
    for (char& c : l)
        c = Lower(c);
    return l;
}

// The cast keeps bytes above 127 from counting as blanks where char is signed: there they would be
// negative and pass the test.
bool IsBlank(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

bool IsLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The text after the first "name=" (ignoring case), or nothing when there is none.
bool OptionText(const std::string& text, const char* name, std::string& value) {
    // The position is found in a lower-cased copy and used on the original, which works because
    // lowering keeps the length; name itself must be lower case. The value runs to the end of the
    // text, so for "delay=50 sid=2" the delay's value is "50 sid=2".
    const std::string key = name;
    std::size_t at = LowerCase(text).find(key);
    if (at == std::string::npos) return false;
    value = text.substr(at + key.size());
    return true;
}

void PastDirectiveLine(SendState& s) {
    if (s.SendPos != s.SendEnd) ++s.SendPos;
}

} // namespace

std::string DirectiveKeyword(const std::string& line) {
    if (!line.starts_with(DirectivePrefix)) return {};
    // Four is the prefix's length. "// # Send2" skips the blank, takes letters up to the digit and
    // gives "send".
    std::size_t i = 4;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
        ++i;
    std::size_t start = i;
    while (i < line.size() && IsLetter(line[i]))
        ++i;
    return LowerCase(line.substr(start, i - start));
}

void DoDirective(SendContext& ctx, const std::string& line) {
    const std::string keyword = DirectiveKeyword(line);
    if (keyword == "library")
        LoadLibraryFile(ctx, line);
    else if (keyword == "include")
        IncludeDirective(ctx, line);
    else if (keyword == "libdir")
        LoadLibraryDir(ctx, line);
    else if (keyword == "reload")
        ClearLibrary(ctx);
    else if (keyword == "send")
        SendDirective(ctx, line);
}

void IncludeDirective(SendContext& ctx, const std::string& line) {
    // Both are taken before anything moves, so a bad "sid=" leaves the list as it was.
    const std::string path = ResolveLibraryPath(ctx, line);
    const std::int32_t sid = SidOption(line);
    const LineOrigin at{ctx.send.SendOrigin.file, ctx.send.SendOrigin.line + ctx.send.SendPos};
    PastDirectiveLine(ctx.send);
    if (!PushContext(ctx)) {
        // The load has been ended; the run must not count as sent.
        if (!ctx.send.FailedInclude)
            ctx.send.FailedInclude = IncludeFailure{at, "definition stack full at this include"};
        return;
    }
    const std::string error = LoadSendFile(ctx, path, sid);
    // The first failure is the one kept; a FailedInclude set earlier is not overwritten.
    if (!error.empty() && !ctx.send.FailedInclude)
        ctx.send.FailedInclude =
            IncludeFailure{at, "cannot read include " + ctx.send.SendOrigin.file + ": " + error};
}

void SendDirective(SendContext& ctx, const std::string& line) {
    PastDirectiveLine(ctx.send);
    const std::string text = QuotedText(line, '"');
    const std::int32_t ms = DelayOption(line);
    SendRaw(ctx, text + "\r\n", ms);
    SendRaw(ctx, "\x06\r\n", 20);
}

void SendRaw(SendContext& ctx, const std::string& text, std::int32_t ms) {
    MessageLog("\rSending: " + text, Styles::None, Colours::WindowText, ctx.host.Messages());
    ctx.com.writeToCom(text);
    if (ms > 0) ctx.clock.SleepMs(ms);
}

std::string QuotedText(const std::string& line, char delimiter) {
    std::size_t p = line.find(delimiter);
    std::size_t q = line.rfind(delimiter);
    // Both searches find a lone delimiter at the same position, so q == p covers that case.
    if (p == std::string::npos || q == p) return {};
    return line.substr(p + 1, q - p - 1);
}

std::string ResolveLibraryPath(const SendContext& ctx, const std::string& text) {
    return ResolveAgainst(NativeSeparators(QuotedText(text, '"')), ctx.host.CurrentFileName());
}

std::int32_t SidOption(const std::string& text) {
    std::string value;
    if (!OptionText(text, "sid=", value)) return 0;
    std::size_t b = 0, e = value.size();
    while (b < e && IsBlank(value[b]))
        ++b;
    while (e > b && IsBlank(value[e - 1]))
        --e;
    return ConvertInteger(value.substr(b, e - b));
}

std::int32_t DelayOption(const std::string& text) {
    std::string value;
    if (!OptionText(text, "delay=", value)) return 0;
    std::size_t b = 0;
    while (b < value.size() && IsBlank(value[b]))
        ++b;
    return ConvertInteger(value.substr(b));
}
