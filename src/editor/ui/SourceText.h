#pragma once
#include "editor/TextFile.h"

#include <array>
#include <string>
#include <utility>
#include <vector>

class QPlainTextEdit;

// A file's text in the editor's pane, and back to the file's bytes: each line keeps its own line
// end (an edited or new one takes the file's most common), its encoding and byte-order mark,
// and characters that the document would take for breaks.
class SourceText {
public:
    explicit SourceText(QPlainTextEdit& pane) : pane_(pane) {}

    // Replaces the pane's text with the file's, as a text just read: nothing to undo, unchanged.
    void Show(const TextFileContent& content);
    // An empty text that will end its lines as the platform does.
    void Clear();
    // The text is to be a new file: it ends its lines as the platform does.
    void ForgetFormat() { format_ = TextFileFormat{}; }

    // Text beyond Latin-1 in a Latin-1 file can only be kept as UTF-8.
    bool SavesAsUtf8() const;
    // The lines in the bytes they are saved as.
    std::vector<std::string> Lines() const { return LinesAs(SavesAsUtf8()); }
    // The whole text as it is saved; the format it is saved in goes to `used`.
    std::string FileBytes(TextFileFormat& used) const;
    // The bytes written in this format are now the file's.
    void Saved(const TextFileFormat& format) { format_ = format; }
    const TextFileFormat& Format() const { return format_; }

    // The file's own characters that the document would take for breaks, each with the
    // character that stands for it in the pane; 0 where none is needed.
    using StandIns = std::array<std::pair<char16_t, char16_t>, 3>;

private:
    std::vector<std::string> LinesAs(bool utf8) const;

    QPlainTextEdit& pane_;
    TextFileFormat format_;
    StandIns standIns_{};
};
