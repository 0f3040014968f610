#include "platform/qt/AccessibleNames.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QToolBar>
#include <QToolButton>

void SetListName(QComboBox* list, const QString& name) {
    list->setAccessibleName(name);
    if (QLineEdit* e = list->lineEdit()) e->setAccessibleName(name);
    if (QAbstractItemView* v = list->view()) v->setAccessibleName(name + " choices");
}

void NameBuiltInControls(QWidget* window) {
    for (QToolBar* bar : window->findChildren<QToolBar*>())
        for (QToolButton* b :
             bar->findChildren<QToolButton*>("qt_toolbar_ext_button", Qt::FindDirectChildrenOnly))
            if (b->accessibleName().isEmpty())
                b->setAccessibleName("More tools: " + (bar->accessibleName().isEmpty()
                                                           ? bar->windowTitle()
                                                           : bar->accessibleName()));
}
