// What a screen reader meets: every control of every window of the program has a name. The walk
// takes whatever top-level windows the program has made, so windows and controls added later
// are held to the same rule.
#include "support/TestProgram.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMap>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>
#include <QWidget>

namespace {

bool IsControl(QAccessible::Role role) {
    switch (role) {
    case QAccessible::PushButton:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::ButtonMenu:
    case QAccessible::ButtonDropDown:
    case QAccessible::ButtonDropGrid:
    case QAccessible::ComboBox:
    case QAccessible::EditableText:
    case QAccessible::List:
    case QAccessible::Table:
    case QAccessible::Tree:
    case QAccessible::SpinBox:
    case QAccessible::Slider:
    case QAccessible::Dial:
    case QAccessible::ProgressBar:
    case QAccessible::PageTab:
    case QAccessible::HotkeyField:
        return true;
    default:
        return false;
    }
}

QString PathOf(QAccessibleInterface* node) {
    QStringList parts;
    for (QAccessibleInterface* n = node; n; n = n->parent()) {
        QObject* o = n->object();
        parts.prepend(o && !o->objectName().isEmpty() ? o->objectName()
                      : o                             ? QString(o->metaObject()->className())
                                                      : QString::number(n->role()));
        if (o && o->isWidgetType() && static_cast<QWidget*>(o)->isWindow()) break;
    }
    return parts.join('/');
}

// Fields a user fills in: two of them with one name in a window cannot be told apart.
bool IsField(QAccessible::Role role) {
    return role == QAccessible::EditableText || role == QAccessible::ComboBox ||
           role == QAccessible::SpinBox || role == QAccessible::CheckBox;
}

struct Findings {
    QStringList unnamed, sharedNames;
    QMap<QString, QString> fieldNames; // name and role of a window's fields -> path
    int controls = 0;
};

void Walk(QAccessibleInterface* node, Findings& f, int depth = 0) {
    if (!node || depth > 40) return;
    if (IsControl(node->role())) {
        ++f.controls;
        const QString name = node->text(QAccessible::Name).trimmed();
        if (name.isEmpty()) f.unnamed << PathOf(node);
        // A combo box's own text field carries the combo box's name.
        bool comboPart = node->parent() && node->parent()->role() == QAccessible::ComboBox;
        if (!name.isEmpty() && IsField(node->role()) && !comboPart) {
            QString key = QString::number(node->role()) + ":" + name;
            if (f.fieldNames.contains(key))
                f.sharedNames << name + " (" + f.fieldNames[key] + ", " + PathOf(node) + ")";
            f.fieldNames[key] = PathOf(node);
        }
    }
    // A control's own parts (a list's rows, a grid's cells) are named by their content.
    if (node->role() == QAccessible::Table || node->role() == QAccessible::List ||
        node->role() == QAccessible::Tree)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        Walk(node->child(i), f, depth + 1);
}

// The program's windows: every top-level window and dialog, not the menus and pop-ups.
QList<QWidget*> ProgramWindows() {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) out << w;
    return out;
}

} // namespace

class AccessibilityTest : public QObject {
    Q_OBJECT
private slots:
    void everyControlOfEveryWindowHasAName() {
        TestProgram t(std::vector<PortEntry>{{"COM1", "/dev/ttyS0"}});
        const QList<QWidget*> windows = ProgramWindows();
        QVERIFY(windows.size() >= 7);
        for (QWidget* w : windows)
            w->show();
        QStringList unnamed, shared;
        for (QWidget* w : windows) {
            Findings f;
            Walk(QAccessible::queryAccessibleInterface(w), f);
            // The walk must reach the controls at all for its silence to mean anything.
            if (w == &t.term()) QVERIFY(f.controls >= 8);
            unnamed << f.unnamed;
            shared << f.sharedNames;
        }
        QVERIFY2(unnamed.isEmpty(), qPrintable("no accessible name: " + unnamed.join(", ")));
        QVERIFY2(shared.isEmpty(), qPrintable("fields sharing a name: " + shared.join(", ")));
    }

    // A screen reader says what a list is and then its value; a label that shows a value says it.
    void listsAreNamedForWhatTheyChooseAndLabelsForWhatTheyShow() {
        TestProgram t(std::vector<PortEntry>{{"COM1", "/dev/ttyS0"}});
        TfrmTerm& w = t.term();
        const std::pair<QWidget*, const char*> lists[] = {{w.cboPort, "Port"},
                                                          {w.cboBaudRate, "Baud rate"},
                                                          {w.cboStopBits, "Stop bits"},
                                                          {w.cboDataBits, "Data bits"}};
        for (auto [list, name] : lists) {
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
            QCOMPARE(a->text(QAccessible::Name), QString(name));
            QCOMPARE(a->text(QAccessible::Value), static_cast<QComboBox*>(list)->currentText());
        }
        TfrmEdit& editor = *t.program->frmEdit;
        editor.rtEdit->setPlainText("1 2 +\n3 4 *");
        QTextCursor c = editor.rtEdit->textCursor();
        c.setPosition(8);
        editor.rtEdit->setTextCursor(c);
        QAccessibleInterface* caret = QAccessible::queryAccessibleInterface(editor.lblCaret);
        QCOMPARE(caret->text(QAccessible::Name), editor.lblCaret->text());
        QVERIFY(editor.lblCaret->text().contains("2"));
        TfrmLibMan& manager = *t.program->frmLibMan;
        QCOMPARE(QAccessible::queryAccessibleInterface(manager.lbl1)->text(QAccessible::Name),
                 manager.lbl1->text());
    }

    void theConnectButtonIsNamedAfterWhatItDoes() {
        TestProgram t(std::vector<PortEntry>{{"COM1", "/dev/ttyS0"}});
        QAccessibleInterface* button = QAccessible::queryAccessibleInterface(t.term().spdConnect);
        QVERIFY(button);
        QCOMPARE(button->text(QAccessible::Name), QString("Connect"));
    }
};

QTEST_MAIN(AccessibilityTest)
#include "Accessibility_qtest.moc"
