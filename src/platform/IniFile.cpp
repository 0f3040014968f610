/*
 * Reads and edits settings as a list of raw lines rather than a parsed tree. Parse splits the
 * text, and each lookup scans the lines anew: FindSection gives the index of a header, and
 * FindEntry searches from there to SectionEnd. Writes change or add lines in memory only, until
 * Save puts the whole text on disk. Such an index holds only until a line is inserted. To edit a
 * file, call LoadForUpdate, then the writes, then Save.
 */
#include "platform/IniFile.h"

#include "platform/AsciiText.h"
#include "platform/WholeFile.h"

namespace {

// "[Name]" with optional blanks around; gives the name.
std::optional<std::string> SectionName(const std::string& line) {
    std::string t = TrimSpaces(line);
    if (t.size() < 2 || t.front() != '[') return std::nullopt;
    // What follows the closing bracket is ignored, so "[Ports] ; mine" still names Ports.
    std::size_t close = t.find(']');
    if (close == std::string::npos) return std::nullopt;
    return TrimSpaces(t.substr(1, close - 1));
}

bool IsComment(const std::string& line) {
    std::string t = TrimSpaces(line);
    return !t.empty() && (t[0] == ';' || t[0] == '#');
}

} // namespace

IniFile IniFile::Parse(std::string content) {
    IniFile ini;
    // Taken off before splitting, since the mark would otherwise stand in front of the first
    // line's "[" and hide that section.
    ini.bom_ = StripUtf8Bom(content);
    std::string line;
    for (std::size_t i = 0; i < content.size(); ++i) {
        char c = content[i];
        if (c == '\r' || c == '\n') {
            ini.lines_.push_back(line);
            line.clear();
            // CR LF counts as one line end, while a CR or LF alone ends a line too.
            if (c == '\r' && i + 1 < content.size() && content[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // A last line without a line end is kept as well; Serialise gives it one.
    if (!line.empty()) ini.lines_.push_back(line);
    return ini;
}

IniFile IniFile::Load(const std::string& path, std::string* problem) {
    WholeFileRead file = ReadWholeFile(path);
    if (!file.Ok()) {
        // A missing or unreadable file just gives the defaults; one that is not read because of
        // what it is deserves a word.
        using Status = WholeFileRead::Status;
        if (problem && (file.status == Status::NotRegular || file.status == Status::TooLarge))
            *problem = file.error;
        return IniFile{};
    }
    return Parse(file.data);
}

IniFile IniFile::LoadForUpdate(const std::string& path) {
    WholeFileRead file = ReadWholeFile(path);
    // Only a missing file counts as empty, so that the first save can create it.
    if (file.status == WholeFileRead::Status::Missing) return IniFile{};
    if (!file.Ok()) throw IniWriteError(file.error);
    return Parse(file.data);
}

std::optional<std::size_t> IniFile::FindSection(const std::string& section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        auto name = SectionName(lines_[i]);
        if (name && SameIgnoringCase(*name, section)) return i;
    }
    return std::nullopt;
}

std::size_t IniFile::SectionEnd(std::size_t sectionLine) const {
    std::size_t i = sectionLine + 1;
    while (i < lines_.size() && !SectionName(lines_[i]))
        ++i;
    return i;
}

std::optional<IniFile::Entry> IniFile::FindEntry(std::size_t sectionLine, const std::string& key) const {
    std::size_t end = SectionEnd(sectionLine);
    for (std::size_t i = sectionLine + 1; i < end; ++i) {
        const std::string& l = lines_[i];
        if (IsComment(l)) continue;
        // The first "=" separates key and value, so the value may hold more of them: "cmd=a=b"
        // gives "a=b" for cmd.
        std::size_t eq = l.find('=');
        if (eq == std::string::npos) continue;
        if (SameIgnoringCase(TrimSpaces(l.substr(0, eq)), key)) return Entry{i, TrimSpaces(l.substr(eq + 1))};
    }
    return std::nullopt;
}

std::optional<std::string> IniFile::Find(const std::string& section, const std::string& key) const {
    auto s = FindSection(section);
    if (!s) return std::nullopt;
    auto e = FindEntry(*s, key);
    if (!e) return std::nullopt;
    return e->value;
}

std::string IniFile::ReadString(const std::string& section, const std::string& key,
                                const std::string& def) const {
    auto v = Find(section, key);
    // An entry that is there with nothing after its "=" gives the empty text, not the default.
    return v ? *v : def;
}

std::optional<std::int32_t> IniFile::ParseInteger(const std::string& text) {
    return ParseWholeNumber(text);
}

std::int32_t IniFile::ReadInteger(const std::string& section, const std::string& key,
                                  std::int32_t def) const {
    auto v = Find(section, key);
    if (!v) return def;
    auto n = ParseInteger(*v);
    return n ? *n : def;
}

bool IniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Any number but 0 is true. A word such as "true" is no number and gives the default.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

void IniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    auto s = FindSection(section);
    if (!s) {
        lines_.push_back("[" + section + "]");
        lines_.push_back(key + "=" + value);
        return;
    }
    if (auto e = FindEntry(*s, key)) {
        std::string& l = lines_[e->line];
        // Keeps the line up to and including "=", and with it the key's spelling; blanks after the
        // "=" go with the old value. Writing 115200 over "Speed = 9600" gives "Speed =115200".
        l = l.substr(0, l.find('=') + 1) + value;
        return;
    }
    // After the section's last non-blank line, so blank separators stay between sections.
    std::size_t at = SectionEnd(*s);
    // With the header at 4, an entry at 5, a blank line at 6 and the next header at 7, the
    // position moves from 7 to 6. It never goes above the line after the header, even when the
    // section holds only blanks.
    while (at > *s + 1 && TrimSpaces(lines_[at - 1]).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), key + "=" + value);
}

void IniFile::WriteInteger(const std::string& section, const std::string& key, std::int64_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(const std::string& section, const std::string& key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    // Names come in file order, and a section that occurs twice is listed twice.
    for (const auto& l : lines_)
        if (auto n = SectionName(l)) names.push_back(*n);
    return names;
}

std::string IniFile::Serialise() const {
    std::string out = bom_ ? Utf8Bom : "";
    for (const auto& l : lines_) {
        out += l;
        out += "\r\n";
    }
    return out;
}

void IniFile::Save(const std::string& path) const {
    // WriteWholeFile returns a message on failure and nothing on success.
    if (auto error = WriteWholeFile(path, Serialise())) throw IniWriteError(*error);
}
