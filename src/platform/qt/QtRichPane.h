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

    int ToQtPosition(int pos) const;
    int FromQtPosition(int qtPos) const;

private:
    void PutCursor(const QTextCursor& cursor);

    QTextEdit& edit_;
};
