#include "editor/ui/SourceText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>

namespace {

// A line's own line end, with a hash of its text as read: a line whose text changed takes the
// file's most common line end instead.
int PackLineEnd(LineEnd end, QStringView text) {
    return static_cast<int>((qHash(text) & 0x1FFFFFFFu) << 2) | static_cast<int>(end);
}

LineEnd OwnLineEnd(const QTextBlock& b) {
    const int state = b.userState();
    if (state < 0) return LineEnd::None;
    const auto end = static_cast<LineEnd>(state & 3);
    return PackLineEnd(end, b.text()) == state ? end : LineEnd::None;
}

// The document takes these for paragraph and frame breaks wherever they come from, so a
// file's own wait in the pane as private-use characters the file does not hold.
constexpr char16_t DocumentBreaks[] = {0x2029, 0xFDD0, 0xFDD1};
constexpr char16_t PrivateUseFirst = 0xE000, PrivateUseLast = 0xF8FF;

SourceText::StandIns ChooseStandIns(const std::vector<std::string>& utf8Lines) {
    SourceText::StandIns out{};
    bool any = false;
    for (const auto& line : utf8Lines)
        for (const char* b : {"\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"})
            any = any || line.find(b) != std::string::npos;
    if (!any) return out;
    std::vector<bool> used(PrivateUseLast - PrivateUseFirst + 1);
    for (const auto& line : utf8Lines)
        for (QChar c : QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())))
            if (c.unicode() >= PrivateUseFirst && c.unicode() <= PrivateUseLast)
                used[c.unicode() - PrivateUseFirst] = true;
    std::size_t next = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        while (next < used.size() && used[next])
            ++next;
        // A file that holds every private-use character keeps the document's breaks.
        out[i] = {DocumentBreaks[i],
                  next < used.size() ? static_cast<char16_t>(PrivateUseFirst + next++) : u'\0'};
    }
    return out;
}

} // namespace

void SourceText::Show(const TextFileContent& content) {
    format_ = content.format;
    standIns_ = format_.utf8 ? ChooseStandIns(content.lines) : StandIns{};
    std::size_t size = 0;
    for (const auto& line : content.lines)
        size += line.size() + 1;
    QString all;
    all.reserve(static_cast<qsizetype>(size));
    std::vector<int> states;
    states.reserve(content.breaks.size());
    for (std::size_t i = 0; i < content.lines.size(); ++i) {
        const std::string& bytes = content.lines[i];
        const auto length = static_cast<qsizetype>(bytes.size());
        QString line = format_.utf8 ? QString::fromUtf8(bytes.data(), length)
                                    : QString::fromLatin1(bytes.data(), length);
        for (const auto& [own, standIn] : standIns_)
            if (standIn) line.replace(QChar(own), QChar(standIn));
        if (i < content.breaks.size()) states.push_back(PackLineEnd(content.breaks[i], line));
        all += line;
        if (i + 1 < content.lines.size()) all += u'\n';
    }
    // Into the document straight: the pane would give every character a format of its own,
    // which costs as much as the text and looks as the pane's default does.
    QTextDocument& doc = *pane_.document();
    doc.setPlainText(all);
    all = QString();
    QTextBlock b = doc.begin();
    for (int state : states) {
        b.setUserState(state);
        b = b.next();
    }
    doc.clearUndoRedoStacks();
    doc.setModified(false);
}

void SourceText::Clear() {
    pane_.clear();
    pane_.document()->clearUndoRedoStacks();
    pane_.document()->setModified(false);
    format_ = TextFileFormat{};
    standIns_ = {};
}

bool SourceText::SavesAsUtf8() const {
    if (format_.utf8) return true;
    const QTextDocument& doc = *pane_.document();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QChar c : b.text())
            if (c.unicode() > 0xFF) return true;
    return false;
}

std::vector<std::string> SourceText::LinesAs(bool utf8) const {
    std::vector<std::string> out;
    const QTextDocument& doc = *pane_.document();
    out.reserve(static_cast<std::size_t>(doc.blockCount()));
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        QString t = b.text();
        for (const auto& [own, standIn] : standIns_)
            if (standIn) t.replace(QChar(standIn), QChar(own));
        const QByteArray bytes = utf8 ? t.toUtf8() : t.toLatin1();
        out.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    return out;
}

std::string SourceText::FileBytes(TextFileFormat& used) const {
    used = format_;
    used.utf8 = SavesAsUtf8();
    const std::vector<std::string> lines = LinesAs(used.utf8);
    std::vector<LineEnd> breaks;
    breaks.reserve(lines.size());
    for (QTextBlock b = pane_.document()->begin(); b.isValid() && b.next().isValid(); b = b.next())
        breaks.push_back(OwnLineEnd(b));
    return JoinTextFile(lines, breaks, used);
}
