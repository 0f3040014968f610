#pragma once
#include "platform/Colour.h"
#include <QColor>
#include <QPalette>

// System colours resolve against the given palette: window text and window background are the
// two the program stores.
QColor ToQColor(ColourValue value, const QPalette& palette);
ColourValue FromQColor(const QColor& colour);
