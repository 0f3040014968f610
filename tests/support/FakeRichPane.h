/*
 * Stands in for the rich-text pane in tests and lets them look up the style and colour of a single
 * character. Positions are clamped to the text when set and count a line break as two characters.
 * The caret is an empty selection, so inserting replaces whatever is selected.
 */
#pragma once
#include "platform/RichPane.h"

#include <string>
#include <vector>

// A rich-text pane held as its text (line breaks as CR LF) with a style and a colour per
// character.
class FakeRichPane : public RichPane {
public:
    struct Attr {
        StyleSet style = Styles::None;
        ColourValue colour = Colours::WindowText;
        bool operator==(const Attr&) const = default;
    };

    int Length() const override { return static_cast<int>(text_.size()); }
    std::string Text() const override { return text_; }
    void SetCaret(int pos) override { selStart_ = selEnd_ = Clamp(pos); }
    int Caret() const override { return selEnd_; }
    void InsertAtCaret(const std::string& text) override;
    // The ends are kept as given, so start may lie after end; the editing methods sort them.
    void Select(int start, int end) override {
        selStart_ = Clamp(start);
        selEnd_ = Clamp(end);
    }
    void SetSelectionFormat(StyleSet style, ColourValue colour) override;
    void Focus() override { ++focusCount; }

    // Throws std::out_of_range for an index outside the text, Length() included.
    Attr At(int index) const { return attrs_.at(static_cast<std::size_t>(index)); }
    int focusCount = 0;

private:
    int Clamp(int p) const { return p < 0 ? 0 : (p > Length() ? Length() : p); }
    std::string text_;
    std::vector<Attr> attrs_;
    int selStart_ = 0, selEnd_ = 0;
};
