#pragma once
#include "platform/SerialLink.h"

#include <array>
#include <optional>

// The entries of the baud, stop-bits and data-bits lists, in the order the settings file stores
// their indexes.
inline constexpr std::array<int, 15> BaudRates{110,   300,   600,   1200,  2400,   4800,   9600,  14400,
                                               19200, 38400, 56000, 57600, 115200, 128000, 256000};
inline constexpr std::array<const char*, 3> StopBitEntries{"1", "1.5", "2"}; // "1.5" gives two
inline constexpr std::array<const char*, 5> DataBitEntries{"4", "5", "6", "7", "8"};

// The rate of a stored baud index; nothing outside the list.
inline std::optional<int> BaudOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(BaudRates.size())) return std::nullopt;
    return BaudRates[static_cast<std::size_t>(index)];
}
// Data bits of a stored index: the entry's number (index 0 is "4").
inline int DataBitsOfIndex(int index) {
    return 4 + index;
}
// Stop bits of a stored index: one for "1", two for "1.5" and "2".
inline StopBits StopBitsOfIndex(int index) {
    return index == 0 ? StopBits::One : StopBits::Two;
}
