/*
 * Plays received text through PaneBatch onto a string standing in for the pane, and checks the
 * plain functions that prepare text for sending. Show hands a piece to the batch, takes back one
 * change and applies it: first the erase, then the new text. The batch carries state from piece to
 * piece, so a test of split reads has to keep one batch throughout.
 */
#include "terminal/PaneBatch.h"
#include "terminal/ShowText.h"

#include <gtest/gtest.h>
#include <vector>

namespace {
// Shows a piece the way the terminal window does: through PaneBatch onto a pane held as a string
// (line breaks as '\n', as the widget keeps them).
void Show(std::string& pane, const std::string& text, PaneBatch& batch) {
    batch.Show(text, {[&pane] { return pane.size(); }});
    PaneBatch::Change c = batch.Take();
    // The erase count must not exceed the pane: for "ab" with four backspaces and "c" it has to be
    // 2, since a larger count would wrap the unsigned subtraction and keep the old text.
    pane = pane.substr(0, pane.size() - c.erase) + c.text;
}

// Starts with a fresh batch, so no earlier CR is remembered and an LF at the start counts as a
// break of its own.
void Show(std::string& pane, const std::string& text) {
    PaneBatch batch;
    Show(pane, text, batch);
}
} // namespace

TEST(ShowText, ActsOnBackspacesAndLineEnds) {
    struct Case {
        const char* name;
        std::string pane, text, expected;
    } cases[] = {
        {"appends", "x", "abc", "xabc"},
        {"lone backspace erases the last character", "xyz", "\b", "xy"},
        {"erase echo removes one character", "xyz", "\b \b", "xy"},
        {"two erase echoes remove two", "xyz", "\b \b\b \b", "x"},
        {"backspace inside the piece", "", "ab\bc", "ac"},
        {"CR completes to a line break", "", "ok\r", "ok\n"},
        {"lone LF is a line break", "", "ok\n", "ok\n"},
        {"CR LF stays one break", "", "ok\r\n", "ok\n"},
        {"a CR b keeps every character", "", "a\rb", "a\nb"},
        {"LF at the start of a piece", "ok\n", "\nnext", "ok\n\nnext"},
        {"more backspaces than the pane holds", "ab", "\b\b\b\bc", "c"},
        {"a backspace erases a line break as one character", "ab\n", "\bc", "abc"},
        {"empty text changes nothing", "abc", "", "abc"},
        {"space and backspace: nothing added", "abc", " \b", "abc"},
    };
    for (const Case& c : cases) {
        std::string pane = c.pane;
        Show(pane, c.text);
        EXPECT_EQ(pane, c.expected) << c.name;
    }
}

TEST(ShowText, ALineEndSplitAcrossReadsCountsOnce) {
    struct Case {
        const char* name;
        std::vector<std::string> pieces;
        std::string expected;
    } cases[] = {
        {"CR LF whole", {"line\r\nnext"}, "line\nnext"},
        {"CR, then LF", {"line\r", "\nnext"}, "line\nnext"},
        {"an empty read between", {"line\r", "", "\nnext"}, "line\nnext"},
        {"CR, then CR LF: two breaks", {"a\r", "\r\nb"}, "a\n\nb"},
        {"CR, then two LFs", {"a\r", "\n\nb"}, "a\n\nb"},
        {"LF, then LF: two breaks", {"a\n", "\nb"}, "a\n\nb"},
        {"text between CR and LF", {"a\r", "x", "\nb"}, "a\nx\nb"},
        {"a backspace between", {"a\r", "\b", "\nb"}, "a\nb"},
    };
    for (const Case& c : cases) {
        std::string pane;
        PaneBatch batch;
        // The shared batch lets the LF of "\nnext" join the CR that ended "line\r"; a new batch
        // for each piece would give two breaks.
        for (const std::string& piece : c.pieces)
            Show(pane, piece, batch);
        EXPECT_EQ(pane, c.expected) << c.name;
    }
}

TEST(ShowText, PastedTextGoesOutAsTyped) {
    const std::pair<std::string, std::string> cases[] = {
        {"1 2 + .", "1 2 + ."},
        {"a\nb\n", "a\rb\r"},
        {"a\r\nb\r\n", "a\rb\r"},
        {"a\rb", "a\rb"},
        {"\n\n", "\r\r"},
        {"\r\n\r\n\n", "\r\r\r"},
        {"", ""},
    };
    for (const auto& [pasted, sent] : cases)
        EXPECT_EQ(AsTyped(pasted), sent) << pasted;
}

TEST(ShowText, AResentRowLosesTheBoardsControlCharacters) {
    EXPECT_EQ(WithoutControls("2 3 + . 5  ok\x06"), "2 3 + . 5  ok");
    EXPECT_EQ(WithoutControls("\x05"
                              "bad?\x07\x1b\t"),
              "bad?");
    // Where char is signed, \xe9 is negative, so a plain "below space" comparison would drop it
    // along with the controls.
    EXPECT_EQ(WithoutControls("caf\xe9!"), "caf\xe9!"); // 8-bit characters stay
}
