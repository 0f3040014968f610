#pragma once
#include <QStyle>
#include <QToolBar>
#include <QToolButton>

// An image button of a tool bar, its hint also its accessible name.
inline QToolButton* AddToolButton(QToolBar* bar, const char* name, QStyle::StandardPixmap icon,
                                  const char* hint) {
    auto* b = new QToolButton(bar);
    b->setObjectName(name);
    b->setIcon(bar->style()->standardIcon(icon));
    b->setToolTip(hint);
    b->setAccessibleName(hint);
    bar->addWidget(b);
    return b;
}
