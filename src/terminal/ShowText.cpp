#include "terminal/ShowText.h"

ShowTextPlan PlanShowText(const std::string& text) {
    ShowTextPlan plan;
    // Backspaces: one that meets a character of its own piece removes it; one at the front of
    // what is left reaches back into the pane.
    std::string kept;
    kept.reserve(text.size());
    for (char c : text) {
        if (c != '\b') {
            kept += c;
        } else if (!kept.empty()) {
            kept.pop_back();
        } else {
            ++plan.erase;
        }
    }
    // Line ends: every lone CR gets its LF and every lone LF its CR; each piece on its own.
    std::string& out = plan.insert;
    out.reserve(kept.size() + kept.size() / 8);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        char c = kept[i];
        if (c == '\n' && (i == 0 || kept[i - 1] != '\r')) out += '\r';
        out += c;
        if (c == '\r' && (i + 1 == kept.size() || kept[i + 1] != '\n')) out += '\n';
    }
    return plan;
}

namespace {
// Removes one character from the end; a CR LF pair goes as one.
void EraseLast(std::string& pane) {
    if (pane.empty()) return;
    if (pane.size() >= 2 && pane.compare(pane.size() - 2, 2, "\r\n") == 0)
        pane.resize(pane.size() - 2);
    else
        pane.pop_back();
}
} // namespace

void ShowTextInto(std::string& pane, const std::string& text) {
    if (pane.size() > PaneLimit) pane = pane.substr(pane.size() - CutKeep);
    ShowTextPlan plan = PlanShowText(text);
    for (std::size_t i = 0; i < plan.erase && !pane.empty(); ++i)
        EraseLast(pane);
    pane += plan.insert;
}
