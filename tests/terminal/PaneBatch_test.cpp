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
