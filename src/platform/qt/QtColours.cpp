/*
 * Translates between the program's packed colour values and QColor, and builds character formats
 * from a style and a colour. FormatOf goes through ToQColor, so a system colour is fixed to the
 * palette's shade at the time of the call and does not follow a later palette change.
 */
#include "platform/qt/QtColours.h"

QColor ToQColor(ColourValue value, const QPalette& palette) {
    if (Colours::IsSystem(value)) {
        // Only the low byte picks the palette role; an index without a case of its own gets the
        // text colour.
        switch (value & 0xFF) {
        case 5:
            return palette.color(QPalette::Base);
        case 8:
            return palette.color(QPalette::Text);
        case 15:
            return palette.color(QPalette::Button);
        case 18:
            return palette.color(QPalette::ButtonText);
        default:
            return palette.color(QPalette::Text);
        }
    }
    return QColor(static_cast<int>(Colours::RedOf(value)), static_cast<int>(Colours::GreenOf(value)),
                  static_cast<int>(Colours::BlueOf(value)));
}

ColourValue FromQColor(const QColor& colour) {
    return Colours::Rgb(static_cast<unsigned>(colour.red()), static_cast<unsigned>(colour.green()),
                        static_cast<unsigned>(colour.blue()));
}

QTextCharFormat FormatOf(StyleSet style, ColourValue colour, const QPalette& palette) {
    QTextCharFormat f;
    f.setFontWeight((style & Styles::Bold) ? QFont::Bold : QFont::Normal);
    f.setFontItalic((style & Styles::Italic) != 0);
    f.setFontUnderline((style & Styles::Underline) != 0);
    f.setForeground(ToQColor(colour, palette));
    return f;
}
