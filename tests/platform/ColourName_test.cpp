/*
 * Checks that a colour value turns into readable text: basic and system colours by name, a system
 * colour without a name by its number (0x63 is 99), the rest as #RRGGBB.
 */
#include "platform/ColourName.h"

#include <gtest/gtest.h>

TEST(ColourName, BasicAndSystemColoursByNameOthersInHex) {
    const struct {
        ColourValue value;
        const char* name;
    } cases[] = {
        {Colours::Green, "green"},
        {Colours::Rgb(0, 0, 160), "#0000A0"},
        {Colours::Rgb(160, 64, 0), "#A04000"},
        {Colours::Purple, "purple"},
        {Colours::WindowText, "window text"},
        {Colours::WindowBackground, "window"},
        {0xFF000063u, "system colour 99"},
        {Colours::Rgb(255, 255, 254), "#FFFFFE"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ColourName(c.value), c.name) << c.value;
}
