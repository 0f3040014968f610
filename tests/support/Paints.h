#pragma once
#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>

// Counts the paints of the widget it filters, and the rows they cover.
struct PaintCount : QObject {
    int paints = 0;
    int rows = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            rows += static_cast<QPaintEvent*>(event)->region().boundingRect().height();
        }
        return false;
    }
};

// Lets posted events, and the repaints they ask for, run.
inline void SettleEvents() {
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
