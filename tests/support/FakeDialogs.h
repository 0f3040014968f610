#pragma once
#include "platform/Dialogs.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>

// Records every box shown; questions take the scripted answers in turn (No when none is left).
class FakeDialogs : public Dialogs {
public:
    void ShowMessage(const std::string& text) override {
        messages.push_back(text);
        if (whileShown) whileShown(text);
    }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        if (answers.empty()) return false;
        bool a = answers.front();
        answers.pop_front();
        return a;
    }
    void Withdraw(const std::string& key) override { withdrawn.push_back(key); }
    std::vector<std::string> messages;
    std::vector<std::string> withdrawn; // the keys of every Withdraw, in turn
    std::vector<std::string> questions;
    std::deque<bool> answers;
    std::function<void(const std::string&)> whileShown; // sees the program as the box shows
};
