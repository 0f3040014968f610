#pragma once
#include <cstdint>

// Colour values as the settings and word-types files store them: an RGB colour with red in the
// low byte and the high byte 0, or a system colour with 0xFF in the high byte and the system
// colour's index in the low byte.
using ColourValue = std::uint32_t;

namespace Colours {
constexpr ColourValue Rgb(unsigned r, unsigned g, unsigned b) {
    return r | (g << 8) | (b << 16);
}
constexpr ColourValue WindowText = 0xFF000008u;
constexpr ColourValue WindowBackground = 0xFF000005u;
constexpr ColourValue Green = Rgb(0, 128, 0);
constexpr ColourValue Red = Rgb(255, 0, 0);
constexpr ColourValue Blue = Rgb(0, 0, 255);
constexpr ColourValue Purple = Rgb(128, 0, 128);
constexpr ColourValue Teal = Rgb(0, 128, 128);
constexpr ColourValue Black = Rgb(0, 0, 0);
constexpr bool IsSystem(ColourValue c) {
    return (c >> 24) == 0xFF;
}
constexpr unsigned RedOf(ColourValue c) {
    return c & 0xFF;
}
constexpr unsigned GreenOf(ColourValue c) {
    return (c >> 8) & 0xFF;
}
constexpr unsigned BlueOf(ColourValue c) {
    return (c >> 16) & 0xFF;
}
} // namespace Colours

// Font style set: bit 0 bold, bit 1 italic, bit 2 underline.
using StyleSet = std::uint8_t;

namespace Styles {
constexpr StyleSet None = 0;
constexpr StyleSet Bold = 1;
constexpr StyleSet Italic = 2;
constexpr StyleSet Underline = 4;
} // namespace Styles
