/*
 * Message boxes of Qt behind the Dialogs interface, some of them closable by key.
 */
#pragma once
#include "platform/Dialogs.h"

#include <QPointer>
#include <map>

class QMessageBox;
class QWidget;

class QtDialogs : public Dialogs {
public:
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
    void ShowWithdrawable(const std::string& text, const std::string& key) override;
    void Withdraw(const std::string& key) override;

private:
    /* Several open boxes may share a key, and Withdraw closes them all. */
    std::multimap<std::string, QPointer<QMessageBox>> withdrawable_;
};
