#pragma once
#include "platform/RichPane.h"

#include <functional>
#include <string>
#include <vector>

class QAbstractScrollArea;
class QPlainTextEdit;
class QTextCursor;
class QTextDocument;
class QTextEdit;

// A QTextEdit or a QPlainTextEdit seen as a RichPane. Qt counts a paragraph break as one
// character; the program counts a line break as CR LF, two. The mapping between the two lives
// here and nowhere else. A QPlainTextEdit lays out only the lines it shows, so a pane that takes
// thousands of lines is one.
class QtRichPane : public RichPane {
public:
    explicit QtRichPane(QTextEdit& edit);
    explicit QtRichPane(QPlainTextEdit& edit);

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

    // While held, appended messages wait and go in together at the next Flush (one edit, one
    // layout, one repaint): a send's window shows them at its own pace. Whatever reads or moves
    // the pane's text takes them in first. `held` is told of each message that waits.
    void Hold(std::function<void()> held);
    void Release(); // takes the waiting messages in and holds no longer
    void Flush();
    bool Holding() const { return holding_; }
    std::size_t HeldCount() const { return held_.size(); }

    int ToQtPosition(int pos) const;
    int FromQtPosition(int qtPos) const;

private:
    QTextDocument& Document() const;
    QTextCursor WidgetCursor() const;
    void PutCursor(const QTextCursor& cursor);
    void SettleCaret() const;

    void Insert(QTextCursor& end, const std::string& text, StyleSet style, ColourValue colour,
                bool withCharBefore);
    void CaretToEnd(QTextCursor& end);

    int batch_ = 0;
    mutable bool caretPending_ = false;
    struct HeldMessage {
        std::string text;
        StyleSet style;
        ColourValue colour;
        bool withCharBefore;
    };
    bool holding_ = false;
    std::vector<HeldMessage> held_;
    std::function<void()> onHeld_;

    QTextEdit* rich_ = nullptr;
    QPlainTextEdit* plain_ = nullptr;
    QAbstractScrollArea& edit_;
};
