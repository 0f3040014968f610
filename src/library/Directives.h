#pragma once
#include <cstdint>
#include <string>

struct SendContext;

// Acts on a line that begins with "// #" just before the engine sends it; other lines are
// left alone.
void DoDirective(SendContext& ctx, const std::string& line);
// Logs "\rSending: " and the text, writes the text to the port, then pauses ms without
// processing events.
void SendRaw(SendContext& ctx, const std::string& text, std::int32_t ms);
