#pragma once
#include "platform/Dialogs.h"

class QWidget;

class QtDialogs : public Dialogs {
public:
    void ShowMessage(const std::string& text) override;
    bool AskYesNo(const std::string& text) override;
};
