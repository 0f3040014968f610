/*
 * Shows modal message boxes over the active window, titled with the application's name. A
 * withdrawable box is listed under its key while its nested event loop runs, so code called from
 * that loop can close it.
 */
#include "platform/qt/QtDialogs.h"
#include "platform/qt/Latin1.h"

#include <QApplication>
#include <QMessageBox>

namespace {
QString BoxText(const std::string& text) {
    QString t = ToQt(text);
    // CR LF goes first: the other way round it would become two line breaks.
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

void QtDialogs::ShowWithdrawable(const std::string& text, const std::string& key) {
    QMessageBox box(QMessageBox::Information, QApplication::applicationName(), BoxText(text), QMessageBox::Ok,
                    QApplication::activeWindow());
    auto it = withdrawable_.emplace(key, &box);
    box.exec();
    withdrawable_.erase(it);
}

void QtDialogs::Withdraw(const std::string& key) {
    auto [from, to] = withdrawable_.equal_range(key);
    // done() only ends the box's loop; ShowWithdrawable erases the entry after this returns, so
    // the iterators stay valid.
    for (auto it = from; it != to; ++it)
        if (it->second) it->second->done(QMessageBox::Ok);
}
