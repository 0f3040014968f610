#include "terminal/PaneBatch.h"
#include "terminal/ShowText.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The pane as showing every piece at once would leave it (line breaks as '\n').
void ShowDirectly(std::string& pane, const std::string& text, bool& afterCr) {
    ShowTextPlan plan = PlanShowText(text, afterCr);
    afterCr = plan.endsInCr;
    pane.resize(pane.size() - std::min(plan.erase, pane.size()));
    for (char c : plan.insert)
        if (c != '\r') pane += c;
}

void Apply(std::string& pane, const PaneBatch::Change& c) {
    pane = pane.substr(0, pane.size() - c.erase) + c.text;
}

PaneBatch::View ViewOf(const std::string& pane) {
    return {[&pane] { return pane.size(); }};
}

} // namespace

TEST(PaneBatch, BatchedPiecesLeaveThePaneAsShowingEachAtOnceWould) {
    std::mt19937 rng(7);
    const char alphabet[] = "ab \r\n\b\b";
    for (int round = 0; round < 60; ++round) {
        std::string direct, batched;
        bool afterCr = false;
        PaneBatch batch;
        int pieces = 1 + static_cast<int>(rng() % 40);
        for (int i = 0; i < pieces; ++i) {
            // Mostly short pieces, now and then a long one.
            std::size_t size = (rng() % 8 == 0) ? rng() % 36000 : rng() % 20;
            std::string piece;
            for (std::size_t k = 0; k < size; ++k)
                piece += alphabet[rng() % (sizeof alphabet - 1)];
            ShowDirectly(direct, piece, afterCr);
            batch.Show(piece, ViewOf(batched));
            if (rng() % 4 == 0) Apply(batched, batch.Take());
        }
        if (batch.Pending()) Apply(batched, batch.Take());
        ASSERT_EQ(batched, direct) << "round " << round;
    }
}

TEST(PaneBatch, EraseReachesIntoThePaneOnlyPastThePendingText) {
    std::string pane = "abc";
    PaneBatch batch;
    batch.Show("xy", ViewOf(pane));
    batch.Show("\b\b\b", ViewOf(pane)); // both pending characters and one of the pane's
    PaneBatch::Change c = batch.Take();
    EXPECT_EQ(c.erase, 1u);
    EXPECT_EQ(c.text, "");
    EXPECT_FALSE(batch.Pending());
}

// A flooding board: what waits is held to the newest lines the pane keeps, and goes into the
// pane in pieces that end at line ends and add up to the whole.
TEST(PaneBatch, AFloodKeepsTheNewestLinesAndGoesInPieces) {
    std::string pane = "old\n";
    PaneBatch batch;
    batch.KeepLines(10);
    for (int i = 0; i < 30; ++i)
        batch.Show("line " + std::to_string(i) + "\r\n", ViewOf(pane));
    batch.Show("part", ViewOf(pane));
    std::string shown;
    bool first = true;
    while (batch.Pending()) {
        PaneBatch::Change c = batch.Take(20);
        EXPECT_EQ(c.replaceAll, first); // the pane's own text goes once, with the first piece
        EXPECT_TRUE(c.text.size() <= 20u);
        if (batch.Pending()) {
            EXPECT_EQ(c.text.back(), '\n');
        }
        first = false;
        shown += c.text;
    }
    // At most a tenth more than the lines kept, the newest, and the unfinished one.
    EXPECT_TRUE(shown.ends_with("line 29\npart")) << shown;
    const auto lines = std::count(shown.begin(), shown.end(), '\n');
    EXPECT_GE(lines, 10);
    EXPECT_LE(lines, 11);
    EXPECT_EQ(shown.find("line 0\n"), std::string::npos);
}

// A board that prints without ever ending a line: what waits is held to the characters the pane
// keeps for its lines, the newest of them.
TEST(PaneBatch, AnEndlessLineWaitsNoLongerThanThePaneKeeps) {
    std::string pane = "old\n";
    PaneBatch batch;
    batch.KeepLines(10);
    const std::size_t keep = ScrollbackCharacters(10);
    std::string sent;
    for (int i = 0; i < 5000; ++i) {
        const std::string number = std::to_string(i) + " ";
        sent += number;
        batch.Show(number, ViewOf(pane));
    }
    PaneBatch::Change c = batch.Take();
    EXPECT_TRUE(c.replaceAll);
    EXPECT_GE(c.text.size(), keep);
    EXPECT_LE(c.text.size(), keep + keep / 10);
    EXPECT_TRUE(sent.ends_with(c.text));
}
