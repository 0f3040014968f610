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
