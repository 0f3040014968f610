#pragma once
#include <string>

// Modal message boxes and Yes/No questions. Texts are 8-bit; a "\r" starts a new line.
class Dialogs {
public:
    virtual ~Dialogs() = default;
    virtual void ShowMessage(const std::string& text) = 0;
    virtual bool AskYesNo(const std::string& text) = 0;
    // A box whose news can go stale (a lost port that came back): shown as ShowMessage shows it;
    // Withdraw(key) closes every such box still shown under that key.
    virtual void ShowWithdrawable(const std::string& text, const std::string& key) {
        (void)key;
        ShowMessage(text);
    }
    virtual void Withdraw(const std::string& key) { (void)key; }
};
