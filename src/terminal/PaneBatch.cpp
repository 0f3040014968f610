#include "terminal/PaneBatch.h"

#include "terminal/ShowText.h"

#include <algorithm>

void PaneBatch::Show(const std::string& text, const View& pane) {
    pending_ = true;
    Change& c = change_;

    ShowTextPlan plan = PlanShowText(text, afterCr_);
    afterCr_ = plan.endsInCr;
    std::size_t erase = std::min(plan.erase, c.text.size());
    c.text.resize(c.text.size() - erase);
    c.erase = std::min(c.erase + (plan.erase - erase), pane.length());
    // The pane breaks lines itself: the CR of each completed CR LF goes.
    for (char ch : plan.insert)
        if (ch != '\r') c.text += ch;
}

PaneBatch::Change PaneBatch::Take() {
    Change out = std::move(change_);
    change_ = Change{};
    pending_ = false;
    return out;
}
