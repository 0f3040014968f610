#include "terminal/PaneBatch.h"

#include "terminal/ShowText.h"

#include <algorithm>

void PaneBatch::Show(const std::string& text, const View& pane) {
    pending_ = true;
    Change& c = change_;
    std::size_t shownLength = c.replaceAll ? c.text.size() : pane.length() - c.erase + c.text.size();
    if (shownLength > PaneLimit) {
        std::string tail;
        if (c.replaceAll || c.text.size() >= CutKeep) {
            tail = c.text.substr(c.text.size() - std::min(c.text.size(), CutKeep));
        } else {
            std::size_t fromPane = std::min(CutKeep - c.text.size(), pane.length() - c.erase);
            tail = pane.tail(fromPane, c.erase) + c.text;
        }
        c.replaceAll = true;
        c.erase = 0;
        c.text = std::move(tail);
    }

    ShowTextPlan plan = PlanShowText(text, afterCr_);
    afterCr_ = plan.endsInCr;
    std::size_t erase = std::min(plan.erase, c.text.size());
    c.text.resize(c.text.size() - erase);
    if (!c.replaceAll) c.erase = std::min(c.erase + (plan.erase - erase), pane.length());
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
