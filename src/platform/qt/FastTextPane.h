#pragma once
#include <QEvent>
#include <QFont>
#include <QObject>
#include <QTextCharFormat>
#include <QWidget>

// Panes that a folder load or a send fills with thousands of lines of plain Latin text spend
// much of their layout in shaping it; kerning and ligatures are all that shaping adds to such
// text, and a terminal's columns are better off without them. Scripts that need shaping are
// still shaped. Fonts the pane is given later (a font picked, settings read) keep the rule.
class NoCosmeticShaping : public QObject {
public:
    explicit NoCosmeticShaping(QWidget& pane) : QObject(&pane) {
        pane.installEventFilter(this);
        Apply(pane);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FontChange && watched->isWidgetType())
            Apply(*static_cast<QWidget*>(watched));
        return false;
    }

private:
    static void Apply(QWidget& pane) {
        QFont f = pane.font();
        if (f.styleStrategy() & QFont::PreferNoShaping) return;
        f.setStyleStrategy(static_cast<QFont::StyleStrategy>(f.styleStrategy() | QFont::PreferNoShaping));
        pane.setFont(f); // its own FontChange finds the rule kept
    }
};

inline void SkipCosmeticShaping(QWidget& pane) {
    new NoCosmeticShaping(pane); // owned by the pane
}

// For the few characters of such a pane that shaping draws otherwise: a control code (a box
// shaped, nothing unshaped), or a line sized to fit the pane as kerned.
inline QTextCharFormat ShapedAnyway(const QWidget& pane) {
    QTextCharFormat f;
    f.setFontStyleStrategy(
        static_cast<QFont::StyleStrategy>(pane.font().styleStrategy() & ~QFont::PreferNoShaping));
    return f;
}
