#pragma once
#include "platform/RichPane.h"

class QTextCursor;
class QTextEdit;

// A QTextEdit seen as a RichPane. Qt counts a paragraph break as one character; the program
// counts a line break as CR LF, two. The mapping between the two lives here and nowhere else.
class QtRichPane : public RichPane {
public:
    explicit QtRichPane(QTextEdit& edit) : edit_(edit) {}

    int Length() const override;
    std::string Text() const override;
    void SetCaret(int pos) override;
    int Caret() const override;
    void InsertAtCaret(const std::string& text) override;
    void Select(int start, int end) override;
    void SetSelectionFormat(StyleSet style, ColourValue colour) override;
    void Focus() override;
    void Clear() override;
    void AppendRuns(const std::vector<StyledRun>& runs) override;
    void AppendMessage(const std::string& text, StyleSet style, ColourValue colour,
                       bool withCharBefore) override;

    // Between the two, appended messages leave the visible caret (and so the scrolling) alone;
    // it goes to the end once, at the outermost EndBatch or when anything else needs it there.
    void BeginBatch();
    void EndBatch();

    int ToQtPosition(int pos) const;
    int FromQtPosition(int qtPos) const;

private:
    void PutCursor(const QTextCursor& cursor);
    void SettleCaret() const;

    int batch_ = 0;
    mutable bool caretPending_ = false;

    QTextEdit& edit_;
};
