/*
 * Checks which characters of a pane get the style and colour of a new message: exactly the
 * appended text for MessageLog, and also the one character before it for MessageLogFocus, which
 * takes the focus as well.
 */
#include "platform/MessageLog.h"
#include "support/FakeRichPane.h"

#include <gtest/gtest.h>

using Attr = FakeRichPane::Attr;

TEST(MessageLog, StylesExactlyTheAppendedRunOfSeveralLines) {
    FakeRichPane pane;
    MessageLog("old", Styles::None, Colours::Green, pane);
    MessageLog("\rline one\r\nline two", Styles::Bold, Colours::Red, pane);
    ASSERT_EQ(pane.Text(), "old\r\nline one\r\nline two");
    // The first three characters are the old text; the line break made from the leading CR already
    // belongs to the new run.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(pane.At(i), (Attr{Styles::None, Colours::Green})) << i;
    for (int i = 3; i < pane.Length(); ++i)
        EXPECT_EQ(pane.At(i), (Attr{Styles::Bold, Colours::Red})) << i;
    EXPECT_EQ(pane.Caret(), pane.Length());
    EXPECT_EQ(pane.focusCount, 0);
}

TEST(MessageLog, FocusVariantRecoloursTheCharacterBefore) {
    FakeRichPane pane;
    MessageLog("ab", Styles::None, Colours::Green, pane);
    MessageLogFocus("cd", Styles::None, Colours::Black, pane);
    // ab fills 0 and 1, so only b, next to the new text, turns black.
    EXPECT_EQ(pane.At(0), (Attr{Styles::None, Colours::Green}));
    EXPECT_EQ(pane.At(1), (Attr{Styles::None, Colours::Black}));
    EXPECT_EQ(pane.At(3), (Attr{Styles::None, Colours::Black}));
    EXPECT_EQ(pane.focusCount, 1);
}

TEST(MessageLog, FocusVariantOnAnEmptyPaneStylesOnlyTheText) {
    FakeRichPane pane;
    MessageLogFocus("xy", Styles::Bold, Colours::Blue, pane);
    EXPECT_EQ(pane.Text(), "xy");
    EXPECT_EQ(pane.At(0), (Attr{Styles::Bold, Colours::Blue}));
    EXPECT_EQ(pane.At(1), (Attr{Styles::Bold, Colours::Blue}));
}
