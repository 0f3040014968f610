#include "terminal/PaneBatch.h"

#include "terminal/ShowText.h"

#include <algorithm>

void PaneBatch::Show(const std::string& text, const View& pane) {
    pending_ = true;
    Change& c = change_;

    ShowTextPlan plan = PlanShowText(text, afterCr_);
    afterCr_ = plan.endsInCr;
    std::size_t erase = std::min(plan.erase, c.text.size());
    breaks_ -= static_cast<std::size_t>(
        std::count(c.text.end() - static_cast<std::ptrdiff_t>(erase), c.text.end(), '\n'));
    c.text.resize(c.text.size() - erase);
    if (!c.replaceAll) c.erase = std::min(c.erase + (plan.erase - erase), pane.length());
    // The pane breaks lines itself: the CR of each completed CR LF goes.
    for (char ch : plan.insert)
        if (ch != '\r') {
            c.text += ch;
            if (ch == '\n') ++breaks_;
        }
    // What waits from `at` on, after the first `gone` line breaks, replaces the pane's text whole.
    const auto keepFrom = [&](std::size_t at, std::size_t gone) {
        breaks_ -= gone;
        c.text.erase(0, at);
        c.replaceAll = true;
        c.erase = 0;
    };
    // A tenth more before cutting, so that a flood costs one cut per many pieces.
    if (keepLines_ > 0 && breaks_ > keepLines_ + keepLines_ / 10) {
        std::size_t drop = breaks_ - keepLines_, at = 0;
        for (std::size_t n = 0; n < drop; ++n)
            at = c.text.find('\n', at) + 1;
        keepFrom(at, drop);
    }
    // Long lines, or one without end, fill memory before they make many line breaks.
    if (const std::size_t keep = ScrollbackCharacters(keepLines_);
        keep > 0 && c.text.size() > keep + keep / 10) {
        std::size_t at = c.text.size() - keep;
        // From the start of a line, where one starts close by.
        if (std::size_t nl = c.text.find('\n', at); nl != std::string::npos && nl - at < keep / 10)
            at = nl + 1;
        keepFrom(at, static_cast<std::size_t>(
                         std::count(c.text.begin(), c.text.begin() + static_cast<std::ptrdiff_t>(at), '\n')));
    }
}

PaneBatch::Change PaneBatch::Take(std::size_t most) {
    if (most == 0 || change_.text.size() <= most) {
        Change out = std::move(change_);
        change_ = Change{};
        pending_ = false;
        breaks_ = 0;
        return out;
    }
    // Cut after a line end in the last quarter of the piece, else where the size says.
    std::size_t cut = most;
    if (std::size_t nl = change_.text.rfind('\n', most - 1);
        nl != std::string::npos && nl + 1 >= most - most / 4)
        cut = nl + 1;
    Change out{change_.replaceAll, change_.erase, change_.text.substr(0, cut)};
    change_.text.erase(0, cut);
    change_.replaceAll = false;
    change_.erase = 0;
    breaks_ -= static_cast<std::size_t>(std::count(out.text.begin(), out.text.end(), '\n'));
    return out;
}
