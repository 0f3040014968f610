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

protected:
    QMimeData* createMimeDataFromSelection() const override {
        if (!textBetween) return QPlainTextEdit::createMimeDataFromSelection();
        const QTextCursor c = textCursor();
        auto* mime = new QMimeData;
        mime->setText(textBetween(c.selectionStart(), c.selectionEnd()));
        return mime;
    }

private:
    SourceLayout* layout_;
};
