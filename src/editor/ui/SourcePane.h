#pragma once
#include <QMimeData>
#include <QPlainTextEdit>
#include <functional>

class SourceLayout;

// The editor's pane, whose copies, cuts and drags carry the text as the file holds it, and whose
// document is laid out by a SourceLayout.
class SourcePane : public QPlainTextEdit {
public:
    explicit SourcePane(QWidget* parent = nullptr);

    SourceLayout& Layout() const { return *layout_; }

    std::function<QString(int from, int to)> textBetween;
    // What a paste or a drop of this text puts in, when not the text itself (null).
    std::function<QString(const QString& text)> textToInsert;
    // After a paste or a drop.
    std::function<void()> inserted;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        if (!textBetween) return QPlainTextEdit::createMimeDataFromSelection();
        const QTextCursor c = textCursor();
        auto* mime = new QMimeData;
        mime->setText(textBetween(c.selectionStart(), c.selectionEnd()));
        return mime;
    }

    void insertFromMimeData(const QMimeData* source) override {
        const QString own = textToInsert && source->hasText() ? textToInsert(source->text()) : QString();
        if (own.isNull()) {
            QPlainTextEdit::insertFromMimeData(source);
        } else {
            QTextCursor c = textCursor();
            c.insertText(own);
            setTextCursor(c);
            ensureCursorVisible();
        }
        if (inserted) inserted();
    }

private:
    SourceLayout* layout_;
};
