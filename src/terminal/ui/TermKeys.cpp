#include "terminal/ui/TermKeys.h"

#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

QByteArray TypedBytes(const QString& text) {
    QByteArray out;
    for (QChar ch : text)
        if (ch.unicode() < 256) out += static_cast<char>(ch.unicode());
    return out;
}

// Windows reports AltGr as Ctrl+Alt; its characters are printable ones and still go out.
bool IsAltChord(const QKeyEvent* key) {
    Qt::KeyboardModifiers m = key->modifiers();
    if (!(m & Qt::AltModifier)) return false;
#ifdef Q_OS_WIN
    if ((m & Qt::ControlModifier) && !key->text().isEmpty() && key->text().at(0).isPrint()) return false;
#endif
    return true;
}

QByteArray KeyBytes(const QKeyEvent* key) {
    // A Ctrl chord is its control character, whatever text the platform gives with it.
    if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
            Qt::ControlModifier &&
        key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
        return QByteArray(1, static_cast<char>(key->key() - Qt::Key_A + 1));
    QByteArray chars = TypedBytes(key->text());
    if (!chars.isEmpty()) return chars;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return "\r";
    case Qt::Key_Escape:
        return "\x1b";
    case Qt::Key_Backspace:
        return "\b";
    case Qt::Key_Tab:
        return "\t";
    default:
        return {};
    }
}

namespace {

// Tells whether a list is being worked with the keyboard or the mouse.
class KeyboardWatch : public QObject {
public:
    KeyboardWatch(QComboBox* list, QComboBox*& keyed) : QObject(list), list_(list), keyed_(keyed) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyPress)
            keyed_ = list_;
        else if (event->type() == QEvent::MouseButtonPress && keyed_ == list_)
            keyed_ = nullptr;
        return false;
    }

private:
    QComboBox* list_;
    QComboBox*& keyed_;
};

} // namespace

void WatchKeyboard(QComboBox* list, QComboBox*& keyed) {
    auto* watch = new KeyboardWatch(list, keyed);
    list->installEventFilter(watch);
    if (QLineEdit* edit = list->lineEdit()) edit->installEventFilter(watch);
}
