/*
 * Puts a stored colour value into words for the user. A system colour is looked up by its index,
 * any other value is compared with the basic colours, and what matches none of them is spelled out
 * in hexadecimal.
 */
#include "platform/ColourName.h"

#include <cstdio>

std::string ColourName(ColourValue value) {
    if (Colours::IsSystem(value)) {
        // The position in this table is the system colour's index: 5 gives "window" and 8 gives
        // "window text", matching Colours::WindowBackground and Colours::WindowText. Inserting or
        // removing a name would shift all names after it.
        static const char* const system[] = {"scroll bar",
                                             "desktop",
                                             "active caption",
                                             "inactive caption",
                                             "menu",
                                             "window",
                                             "window frame",
                                             "menu text",
                                             "window text",
                                             "caption text",
                                             "active border",
                                             "inactive border",
                                             "application work space",
                                             "highlight",
                                             "highlight text",
                                             "button face",
                                             "button shadow",
                                             "grey text",
                                             "button text",
                                             "inactive caption text",
                                             "button highlight",
                                             "3D dark shadow",
                                             "3D light",
                                             "info text",
                                             "info background"};
        // All 24 lower bits count as the index, not just the low byte: 0xFF000108 reads as "system
        // colour 264" and not as entry 8.
        const unsigned index = value & 0xFFFFFFu;
        if (index < sizeof system / sizeof system[0]) return system[index];
        return "system colour " + std::to_string(index);
    }
    static const struct {
        ColourValue value;
        const char* name;
    } basic[] = {{Colours::Rgb(0, 0, 0), "black"},        {Colours::Rgb(128, 0, 0), "maroon"},
                 {Colours::Rgb(0, 128, 0), "green"},      {Colours::Rgb(128, 128, 0), "olive"},
                 {Colours::Rgb(0, 0, 128), "navy"},       {Colours::Rgb(128, 0, 128), "purple"},
                 {Colours::Rgb(0, 128, 128), "teal"},     {Colours::Rgb(128, 128, 128), "grey"},
                 {Colours::Rgb(192, 192, 192), "silver"}, {Colours::Rgb(255, 0, 0), "red"},
                 {Colours::Rgb(0, 255, 0), "lime"},       {Colours::Rgb(255, 255, 0), "yellow"},
                 {Colours::Rgb(0, 0, 255), "blue"},       {Colours::Rgb(255, 0, 255), "fuchsia"},
                 {Colours::Rgb(0, 255, 255), "aqua"},     {Colours::Rgb(255, 255, 255), "white"}};
    // The whole 32-bit value must match, high byte included.
    for (const auto& b : basic)
        if (b.value == value) return b.name;
    // Red is in the low byte, so the text shows the bytes in the reverse order of the number:
    // 0x00332211 becomes "#112233". Each part is masked to 8 bits, so the result is seven
    // characters and fits the buffer.
    char hex[16];
    std::snprintf(hex, sizeof hex, "#%02X%02X%02X", Colours::RedOf(value), Colours::GreenOf(value),
                  Colours::BlueOf(value));
    return hex;
}
