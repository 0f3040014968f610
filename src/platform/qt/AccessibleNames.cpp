#include "platform/qt/AccessibleNames.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>
#include <QComboBox>
#include <QLineEdit>
#include <QString>
#include <QToolBar>
#include <QToolButton>

namespace {

// On Linux Qt names a drop-down list by its current entry, so a reader says "56000" and not
// what it is. A named list says its name, and its entry as its value.
class NamedList : public QAccessibleWidget {
public:
    explicit NamedList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}
    QString text(QAccessible::Text t) const override {
        auto* list = static_cast<QComboBox*>(widget());
        switch (t) {
        case QAccessible::Name:
            return list->accessibleName();
        case QAccessible::Value:
            return list->isEditable() && list->lineEdit() ? list->lineEdit()->text() : list->currentText();
        default:
            return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* NamedListFactory(const QString& className, QObject* object) {
    if (className == "QComboBox" && object->property("namedList").toBool())
        return new NamedList(static_cast<QComboBox*>(object));
    return nullptr;
}

} // namespace

void SetListName(QComboBox* list, const QString& name) {
    static const bool installed = [] {
        QAccessible::installFactory(NamedListFactory);
        return true;
    }();
    (void)installed;
    list->setProperty("namedList", true);
    // An interface made before (by an earlier accessibility event) would go on as Qt's own.
    if (QAccessibleInterface* made = QAccessible::queryAccessibleInterface(list);
        made && !dynamic_cast<NamedList*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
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
