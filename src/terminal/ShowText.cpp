#include "terminal/ShowText.h"

ShowTextPlan PlanShowText(const std::string& text, bool afterCr) {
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
    // Line ends: every lone CR gets its LF and every lone LF its CR.
    std::string& out = plan.insert;
    out.reserve(kept.size() + kept.size() / 8);
    std::size_t from = 0;
    if (plan.erase == 0 && afterCr && !kept.empty() && kept[0] == '\n') from = 1;
    for (std::size_t i = from; i < kept.size(); ++i) {
        char c = kept[i];
        if (c == '\n' && (i == 0 || kept[i - 1] != '\r')) out += '\r';
        out += c;
        if (c == '\r' && (i + 1 == kept.size() || kept[i + 1] != '\n')) out += '\n';
    }
    plan.endsInCr = kept.empty() ? plan.erase == 0 && afterCr : kept.back() == '\r';
    return plan;
}

std::string AsTyped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && i > 0 && text[i - 1] == '\r') continue;
        out += text[i] == '\n' ? '\r' : text[i];
    }
    return out;
}

std::string WithoutControls(const std::string& row) {
    std::string out;
    out.reserve(row.size());
    for (char c : row)
        if (static_cast<unsigned char>(c) >= 32) out += c;
    return out;
}
