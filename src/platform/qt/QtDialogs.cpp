#include "platform/qt/QtDialogs.h"
#include "platform/qt/Latin1.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QString BoxText(const std::string& text) {
    QString t = ToQt(text);
    t.replace("\r\n", "\n");
    t.replace('\r', '\n');
    return t;
}
} // namespace

void QtDialogs::ShowMessage(const std::string& text) {
    QMessageBox::information(QApplication::activeWindow(), QApplication::applicationName(), BoxText(text));
}

bool QtDialogs::AskYesNo(const std::string& text) {
    return QMessageBox::question(QApplication::activeWindow(), QApplication::applicationName(), BoxText(text),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}
