#pragma once
#include <array>
#include <cstdint>
#include <string>

constexpr int DefinerCount = 8;

// Values of the main settings file that other subsystems read: the definer words with the
// characters that end their definitions, and the SID values of the send engine.
struct ForthValues {
    std::array<std::string, DefinerCount> DefinerWords{":",       "constant", "variable", "integer",
                                                       "vspace$", "",         "",         ""};
    std::array<std::uint8_t, DefinerCount> DefinerTerminators{59, 13, 13, 13, 13, 13, 13, 13};
    std::int32_t CurrentSid = 0;
    std::int32_t SidDelay = 150;
    std::string SidCommand = "SID !";

    bool operator==(const ForthValues&) const = default;
};
