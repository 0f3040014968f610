#pragma once
#include <algorithm>
#include <cstddef>

// How much of the session the terminal pane keeps, in lines ("Scrollback lines").
constexpr int ScrollbackDefault = 100000;
constexpr int ScrollbackMin = 1000;
constexpr int ScrollbackMax = 5000000;

// A line kept counts for this many characters at most: a board that sends long lines (or one
// line without end) would fill memory long before the line count says the pane is full.
constexpr std::size_t ScrollbackLineChars = 100;
constexpr std::size_t ScrollbackCharacters(std::size_t lines) {
    return lines * ScrollbackLineChars;
}

// Trimming the oldest lines one at a time would cost a document edit per line received; they go
// in blocks instead, so an append costs the same however full the pane is.
constexpr std::size_t ScrollbackBlock(std::size_t limit) {
    return std::max<std::size_t>(limit / 20, 50);
}

// The lines to remove from the top of a pane that holds `lines` and keeps `limit`: none until
// it holds a block beyond the limit, then enough to come back to the limit.
constexpr std::size_t ScrollbackExcess(std::size_t lines, std::size_t limit) {
    return lines > limit + ScrollbackBlock(limit) ? lines - limit : 0;
}
