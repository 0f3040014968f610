#pragma once
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// An INI-style settings file kept as its lines, so that everything the program does not write
// survives a save untouched. Section and key names match without regard to ASCII case; where a
// name occurs twice, the first occurrence is the one read and written.
class IniFile {
public:
    IniFile() = default;

    // A missing or unreadable file loads as empty: every read then gives its default. Only a
    // regular file up to MaxWholeFileSize is read; when something else stands in its place, or
    // the file is bigger, `problem` receives a message naming the file.
    static IniFile Load(const std::string& path, std::string* problem = nullptr);
    // A leading UTF-8 byte-order mark is skipped and put back by Serialise.
    static IniFile Parse(std::string content);
    // For a read-modify-write: a file that is there but cannot be read throws IniWriteError,
    // since saving over it would lose every line the program does not write itself.
    static IniFile LoadForUpdate(const std::string& path);

    std::optional<std::string> Find(const std::string& section, const std::string& key) const;
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    // Whole decimal numbers within 32 bits only; anything else reads as the default.
    std::int32_t ReadInteger(const std::string& section, const std::string& key, std::int32_t def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;

    // Replaces the value of an existing entry, else appends the entry to its section, else
    // appends the section with the entry at the end of the file.
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
    void WriteInteger(const std::string& section, const std::string& key, std::int64_t value);
    void WriteBool(const std::string& section, const std::string& key, bool value);

    std::vector<std::string> SectionNames() const;
    const std::vector<std::string>& Lines() const { return lines_; }
    std::string Serialise() const; // CR LF after every line

    // Writes the whole file to a temporary file beside it and renames that over the old one, so
    // a failed write never leaves a half-written file. Throws IniWriteError on any failure.
    void Save(const std::string& path) const;

    static std::optional<std::int32_t> ParseInteger(const std::string& text);

private:
    struct Entry {
        std::size_t line;
        std::string value;
    };
    std::optional<std::size_t> FindSection(const std::string& section) const;
    std::optional<Entry> FindEntry(std::size_t sectionLine, const std::string& key) const;
    std::size_t SectionEnd(std::size_t sectionLine) const; // index after the section's last line

    std::vector<std::string> lines_;
    bool bom_ = false;
};

class IniWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
