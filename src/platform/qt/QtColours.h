#pragma once
#include "platform/Colour.h"
#include <QColor>
#include <QPalette>
#include <QTextCharFormat>

// System colours resolve against the given palette: window text and window background are the
// two the program stores.
QColor ToQColor(ColourValue value, const QPalette& palette);
ColourValue FromQColor(const QColor& colour);
// The look of a style and colour as a character format: weight, italic and underline always set,
// so that merged over another look it replaces that look's.
QTextCharFormat FormatOf(StyleSet style, ColourValue colour, const QPalette& palette);
