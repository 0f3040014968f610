#pragma once
#include <QFont>
#include <QWidget>

// Panes that a folder load fills with thousands of lines of plain Latin text spend most of
// their layout in shaping it; kerning and ligatures are all that shaping adds to such text.
// Scripts that need shaping are still shaped.
inline void SkipCosmeticShaping(QWidget& pane) {
    QFont f = pane.font();
    f.setStyleStrategy(QFont::PreferNoShaping);
    pane.setFont(f);
}
