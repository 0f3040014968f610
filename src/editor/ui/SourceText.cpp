#include "editor/ui/SourceText.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <algorithm>
#include <string_view>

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

SourceText::StandIns ChooseStandIns(std::string_view utf8) {
    SourceText::StandIns out{};
    bool any = false;
    for (const char* b : {"\xE2\x80\xA9", "\xEF\xB7\x90", "\xEF\xB7\x91"})
        any = any || utf8.find(b) != std::string_view::npos;
    if (!any) return out;
    std::vector<bool> used(PrivateUseLast - PrivateUseFirst + 1);
    for (QChar c : QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())))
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

// Invisible characters that can end a piece; the first one the file does not hold is used.
// (None that joins the character before it, so that the caret can stand before the marker.)
constexpr char16_t MarkerChoices[] = {0x2060, 0x200B, 0xFEFF, 0x2061, 0x2062};

char16_t ChooseMarker(std::string_view text, bool utf8) {
    for (char16_t m : MarkerChoices)
        if (!utf8 || text.find(QString(QChar(m)).toUtf8().constData()) == std::string_view::npos) return m;
    return 0; // lines stay whole, and slow
}

} // namespace

SourceText::SourceText(QPlainTextEdit& pane) : pane_(pane) {
    connections_[0] =
        QObject::connect(&pane_, &QPlainTextEdit::cursorPositionChanged, [this] { KeepCaretOffMarkers(); });
    // Text typed into a paragraph leaves the pieces as they are; anything else may not.
    connections_[1] = QObject::connect(
        pane_.document(), &QTextDocument::contentsChange, [this](int from, int removed, int added) {
            const QTextDocument& doc = *pane_.document();
            if (removed > 0 || doc.findBlock(from) != doc.findBlock(from + added)) pieces_.clear();
        });
}

SourceText::~SourceText() {
    for (const auto& c : connections_)
        QObject::disconnect(c);
}

const std::vector<int>& SourceText::Pieces() const {
    const QTextDocument& doc = *pane_.document();
    if (piecesCounted_ != doc.blockCount() || pieces_.empty()) {
        pieces_.assign(1, -1); // counted, and never empty once counted
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            if (EndsInMarker(b)) pieces_.push_back(b.blockNumber());
        piecesCounted_ = doc.blockCount();
    }
    return pieces_;
}

void SourceText::Show(const TextFileLines& content) {
    format_ = content.format;
    const std::string_view first = content.lines.front(), last = content.lines.back();
    const std::string_view whole(first.data(),
                                 static_cast<std::size_t>(last.data() + last.size() - first.data()));
    standIns_ = format_.utf8 ? ChooseStandIns(whole) : StandIns{};
    marker_ = 0;
    for (std::string_view line : content.lines)
        if (line.size() > static_cast<std::size_t>(LongLine)) {
            marker_ = ChooseMarker(whole, format_.utf8);
            break;
        }
    const auto decode = [this](std::string_view bytes) {
        const auto length = static_cast<qsizetype>(bytes.size());
        QString text = format_.utf8 ? QString::fromUtf8(bytes.data(), length)
                                    : QString::fromLatin1(bytes.data(), length);
        for (const auto& [own, standIn] : standIns_)
            if (standIn) text.replace(QChar(own), QChar(standIn));
        return text;
    };
    QString all;
    std::vector<int> states; // one a paragraph
    states.reserve(content.breaks.size());
    if (!marker_) {
        // The text in one piece, its own line ends kept: the document takes CR LF, CR and LF
        // alike for a paragraph break.
        all = decode(whole);
        const QStringView text(all);
        qsizetype start = 0;
        for (LineEnd end : content.breaks) {
            qsizetype stop = start;
            while (text[stop] != u'\r' && text[stop] != u'\n')
                ++stop;
            states.push_back(PackLineEnd(end, text.mid(start, stop - start)));
            start = stop + (end == LineEnd::CrLf ? 2 : 1);
        }
    } else {
        for (std::size_t i = 0; i < content.lines.size(); ++i) {
            const QString line = decode(content.lines[i]);
            const QStringView tail = AppendInPieces(all, line, &states);
            if (i < content.breaks.size()) states.push_back(PackLineEnd(content.breaks[i], tail));
            if (i + 1 < content.lines.size()) all += u'\n';
        }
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

QStringView SourceText::AppendInPieces(QString& all, QStringView line, std::vector<int>* states) const {
    qsizetype at = 0;
    if (line.size() > LongLine) {
        while (line.size() - at > PieceLength) {
            // The pane starts a new row with each piece: after a space it looks like any wrap.
            qsizetype n = PieceLength;
            if (const qsizetype space = line.lastIndexOf(u' ', at + n - 1); space >= at + n - 500)
                n = space + 1 - at;
            else if (line[at + n - 1].isHighSurrogate())
                ++n; // a character stays whole
            all += line.mid(at, n);
            all += QChar(marker_);
            all += u'\n';
            if (states) states->push_back(-1);
            at += n;
        }
    }
    const QStringView tail = line.mid(at);
    all += tail;
    return tail;
}

QString SourceText::PiecesToInsert(const QString& pasted) {
    QString text = pasted;
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    const auto lines = QStringView(text).split(u'\n');
    if (std::none_of(lines.begin(), lines.end(), [](QStringView l) { return l.size() > LongLine; }))
        return {};
    if (!marker_) {
        const QString held = pane_.document()->toPlainText();
        for (char16_t m : MarkerChoices)
            if (!text.contains(QChar(m)) && !held.contains(QChar(m))) {
                marker_ = m;
                break;
            }
    }
    if (!marker_ || text.contains(QChar(marker_))) return {}; // whole, and slow
    QString out;
    out.reserve(text.size() + text.size() / PieceLength * 2 + 2);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        AppendInPieces(out, lines[i], nullptr);
        if (i + 1 < lines.size()) out += u'\n';
    }
    return out;
}

void SourceText::Clear() {
    pane_.clear();
    pane_.document()->clearUndoRedoStacks();
    pane_.document()->setModified(false);
    format_ = TextFileFormat{};
    standIns_ = {};
    marker_ = 0;
}

bool SourceText::SavesAsUtf8() const {
    if (format_.utf8) return true;
    const QTextDocument& doc = *pane_.document();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (QChar c : b.text())
            if (c.unicode() > 0xFF && c.unicode() != marker_) return true;
    return false;
}

std::vector<std::string> SourceText::LinesAs(bool utf8) const {
    std::vector<std::string> out;
    const QTextDocument& doc = *pane_.document();
    out.reserve(static_cast<std::size_t>(doc.blockCount()));
    QString t;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        t += b.text();
        if (EndsInMarker(b)) continue;
        t = WithoutMarkers(std::move(t));
        for (const auto& [own, standIn] : standIns_)
            if (standIn) t.replace(QChar(standIn), QChar(own));
        const QByteArray bytes = utf8 ? t.toUtf8() : t.toLatin1();
        out.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
        t.clear();
    }
    return out;
}

std::string SourceText::FileBytes(TextFileFormat& used) const {
    used = format_;
    used.utf8 = SavesAsUtf8();
    const std::vector<std::string> lines = LinesAs(used.utf8);
    std::vector<LineEnd> breaks;
    breaks.reserve(lines.size());
    // The last piece of a line carries its line end.
    for (QTextBlock b = pane_.document()->begin(); b.isValid() && b.next().isValid(); b = b.next())
        if (!EndsInMarker(b)) breaks.push_back(OwnLineEnd(b));
    return JoinTextFile(lines, breaks, used);
}

bool SourceText::EndsInMarker(const QTextBlock& block) const {
    if (!marker_ || !block.next().isValid() || block.length() < 2) return false;
    return pane_.document()->characterAt(block.position() + block.length() - 2) == QChar(marker_);
}

QString SourceText::WithoutMarkers(QString text) const {
    if (!marker_) return text;
    return text.remove(QString(QChar(marker_)) + u'\n').remove(QChar(marker_));
}

bool SourceText::IsPiece(const QTextBlock& block) const {
    return marker_ && (EndsInMarker(block) || EndsInMarker(block.previous()));
}

int SourceText::LineOf(const QTextBlock& block) const {
    if (!marker_) return block.blockNumber();
    const std::vector<int>& pieces = Pieces();
    const auto before = std::lower_bound(pieces.begin() + 1, pieces.end(), block.blockNumber());
    return block.blockNumber() - static_cast<int>(before - (pieces.begin() + 1));
}

int SourceText::ColumnOf(const QTextCursor& cursor) const {
    int column = cursor.positionInBlock();
    for (QTextBlock b = cursor.block().previous(); EndsInMarker(b); b = b.previous())
        column += b.length() - 2;
    return column;
}

int SourceText::LineCount() const {
    const QTextDocument& doc = *pane_.document();
    const QTextBlock last = doc.lastBlock();
    const int all = LineOf(last) + 1;
    return std::max(1, all - (doc.blockCount() > 1 && last.length() <= 1 && !EndsInMarker(last.previous())));
}

QTextBlock SourceText::FirstBlockOf(int line) const {
    const QTextDocument& doc = *pane_.document();
    int number = line;
    if (marker_) {
        const std::vector<int>& pieces = Pieces();
        for (auto p = pieces.begin() + 1; p != pieces.end() && *p < number; ++p)
            ++number;
    }
    return doc.findBlockByNumber(number);
}

QTextBlock SourceText::LastBlockOf(const QTextBlock& block) const {
    QTextBlock b = block;
    while (EndsInMarker(b))
        b = b.next();
    return b;
}

bool SourceText::ShownPlain(const QTextBlock& block) const {
    return block.length() > LongLine || IsPiece(block);
}

int SourceText::FirstLongLine() const {
    for (QTextBlock b = pane_.document()->begin(); b.isValid(); b = b.next())
        if (ShownPlain(b)) return LineOf(b) + 1;
    return 0;
}

QString SourceText::TextBetween(int from, int to) const {
    QTextCursor c(pane_.document());
    c.setPosition(from);
    c.setPosition(to, QTextCursor::KeepAnchor);
    return WithoutMarkers(QTextDocumentFragment(c).toPlainText());
}

QTextCursor SourceText::Find(const QString& what, const QTextCursor& from, bool backwards) const {
    QTextDocument& doc = *pane_.document();
    if (!marker_)
        return doc.find(what, from, backwards ? QTextDocument::FindBackward : QTextDocument::FindFlags());
    const int at = backwards ? from.selectionStart() : from.selectionEnd();
    QTextBlock first = doc.findBlock(at);
    while (EndsInMarker(first.previous()))
        first = first.previous();
    for (bool caretLine = true; first.isValid(); caretLine = false) {
        // The line whole, and where in the document each of its pieces starts.
        QString line;
        std::vector<std::pair<qsizetype, int>> starts; // column, position
        qsizetype column = -1;
        QTextBlock b = first;
        for (;; b = b.next()) {
            starts.emplace_back(line.size(), b.position());
            if (caretLine && at >= b.position() && at < b.position() + b.length())
                column = line.size() + std::min(at - b.position(), b.length() - 1);
            QString piece = b.text();
            if (!EndsInMarker(b)) {
                line += piece;
                break;
            }
            piece.chop(1);
            line += piece;
        }
        if (column < 0) column = backwards ? line.size() : 0;
        const qsizetype found =
            backwards ? (column - what.size() < 0
                             ? -1
                             : line.lastIndexOf(what, column - what.size(), Qt::CaseInsensitive))
                      : line.indexOf(what, column, Qt::CaseInsensitive);
        if (found >= 0) {
            // An end where pieces meet is taken before the marker, a start after its break.
            const auto position = [&](qsizetype c, bool end) {
                auto s = std::upper_bound(starts.begin(), starts.end(), end ? c - 1 : c,
                                          [](qsizetype x, const auto& p) { return x < p.first; }) -
                         1;
                return s->second + static_cast<int>(c - s->first);
            };
            QTextCursor c(&doc);
            c.setPosition(position(found, false));
            c.setPosition(position(found + what.size(), true), QTextCursor::KeepAnchor);
            return c;
        }
        if (backwards) {
            first = first.previous();
            while (EndsInMarker(first.previous()))
                first = first.previous();
        } else {
            first = b.next();
        }
    }
    return {};
}

bool SourceText::StepOverMarker(int key) {
    if (!marker_ || (key != Qt::Key_Backspace && key != Qt::Key_Delete)) return false;
    QTextCursor c = pane_.textCursor();
    if (c.hasSelection()) return false;
    const QTextBlock b = c.block();
    // Backspace at a piece's start takes the character before the marker, Delete before a
    // marker the one after its break.
    if (key == Qt::Key_Backspace && c.atBlockStart() && EndsInMarker(b.previous())) {
        c.setPosition(b.position() - 2);
    } else if (key == Qt::Key_Delete && c.positionInBlock() == b.length() - 2 && EndsInMarker(b)) {
        c.setPosition(b.position() + b.length());
    } else {
        return false;
    }
    lastCaret_ = c.position();
    pane_.setTextCursor(c);
    return true;
}

void SourceText::KeepCaretOffMarkers() {
    if (!marker_ || adjusting_) return;
    QTextCursor c = pane_.textCursor();
    const QTextDocument& doc = *pane_.document();
    const bool forward = c.position() > lastCaret_;
    // Between a marker and its break, which is the same place of the line as the next piece's
    // start. A step over the marker goes on one character, as a step anywhere does; any other
    // way there stays at the place.
    const auto place = [&](int at, bool ahead) {
        const QTextBlock b = doc.findBlock(at);
        if (at != b.position() + b.length() - 1 || !EndsInMarker(b)) return at;
        if (ahead) return lastCaret_ == at - 1 && b.next().length() > 1 ? at + 2 : at + 1;
        return lastCaret_ == at + 1 && b.length() > 2 ? at - 2 : at - 1;
    };
    const int position = place(c.position(), forward);
    const int anchor = c.hasSelection() ? place(c.anchor(), false) : position;
    lastCaret_ = position;
    if (position == c.position() && anchor == c.anchor()) return;
    adjusting_ = true;
    c.setPosition(anchor);
    c.setPosition(position, QTextCursor::KeepAnchor);
    pane_.setTextCursor(c);
    adjusting_ = false;
}
