/*
 * Sets up the state a send test starts from and reads back what the send wrote to the message
 * pane. The pane stores a line break as CR LF while messages use a bare CR, so the readers here
 * convert between the two.
 */
#include "support/SendFixture.h"

void UseTestWordTypes(WordTypeTable& table) {
    table.Clear();
    table.SetEntry(1, {1, ":", ";", Styles::Bold, Colours::Red});
    table.SetEntry(2, {2, "variable", EndOfLineMarker, Styles::None, Colours::Blue});
    table.SetEntry(3, {3, "constant", EndOfLineMarker, Styles::None, Colours::Blue});
    table.SetEntry(4, {4, "create", EndOfLineMarker, Styles::None, Colours::Blue});
    table.SetEntry(20, {20, "(", ")", Styles::Italic, Colours::Green});
    table.SetEntry(21, {21, "\\", EndOfLineMarker, Styles::Italic, Colours::Green});
}

SendFixture::SendFixture() {
    // Set directly instead of through Open, so the link's open counters still stand at zero when a
    // test begins.
    link.open = true;
    link.number = 99;
    UseTestWordTypes(wordTypes);
}

std::string SendFixture::Messages() const {
    std::string text = host.pane.Text();
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        out += text[i];
        // Skips the LF after a CR: "a\r\nb" in the pane reads as "a\rb".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    return out;
}

bool SendFixture::Styled(const std::string& text, StyleSet style, ColourValue colour) const {
    // Search the pane's own text, in which a "\r" of a message stands as CR LF.
    std::string needle;
    for (char c : text) {
        needle += c;
        if (c == '\r') needle += '\n';
    }
    std::string pane = host.pane.Text();
    // Checks the last occurrence only, and every character of it must match, line breaks included.
    std::size_t at = pane.rfind(needle);
    if (needle.empty() || at == std::string::npos) return false;
    for (std::size_t i = at; i < at + needle.size(); ++i)
        if (!(host.pane.At(static_cast<int>(i)) == FakeRichPane::Attr{style, colour})) return false;
    return true;
}

void SendFixture::SetLines(std::vector<std::string> lines, std::int32_t sid) {
    send.SendLines = std::move(lines);
    send.SendOrigin = {};
    send.SendPos = 0;
    // One past the last line, 3 for three lines; counted from SendLines because lines has been
    // moved from.
    send.SendEnd = static_cast<std::int32_t>(send.SendLines.size());
    send.SendSid = sid;
    send.SendDefinition = false;
}
