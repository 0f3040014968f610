#pragma once
#include "platform/Colour.h"

#include <string>

// How a colour value reads to the user: the name of one of the sixteen basic colours or of a
// system colour ("window text"), else "#RRGGBB"; a system colour of unknown index gives
// "system colour N".
std::string ColourName(ColourValue value);
