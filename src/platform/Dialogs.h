#pragma once
#include <string>

// Modal message boxes and Yes/No questions. Texts are 8-bit; a "\r" starts a new line.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
};
