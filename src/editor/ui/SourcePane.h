#pragma once
#include <QMimeData>
#include <QPlainTextEdit>
#include <functional>

// The editor's pane, whose copies, cuts and drags carry the text as the file holds it.
class SourcePane : public QPlainTextEdit {
public:
    using QPlainTextEdit::QPlainTextEdit;

    std::function<QString(int from, int to)> textBetween;

protected:
    QMimeData* createMimeDataFromSelection() const override {
        if (!textBetween) return QPlainTextEdit::createMimeDataFromSelection();
        const QTextCursor c = textCursor();
        auto* mime = new QMimeData;
        mime->setText(textBetween(c.selectionStart(), c.selectionEnd()));
        return mime;
    }
};
