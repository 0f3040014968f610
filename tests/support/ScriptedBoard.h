#pragma once
#include "support/FakeSerialLink.h"

#include <deque>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

// A board on the fake link that answers every line written to it (a line ends at CR). The answer
// comes from, in this order: the rule, when it gives one; the next scripted reply; the word
// check, when it is on; else ACK. An empty answer is silence.
class ScriptedBoard {
public:
    explicit ScriptedBoard(FakeSerialLink& link);
    ~ScriptedBoard();
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    std::function<std::optional<std::string>(const std::string& line)> rule;
    std::deque<std::string> script;

    // The word check: a line is accepted when every word in it is a number, a known word or the
    // name after ":" (which it then knows); else "Undefined word <word>" and ENQ, as kpboard says it.
    bool checkWords = false;
    std::set<std::string> known{":", ";", "+", "-", "*", ".", "dup", "drop", "swap", "SID", "!", "LOADF"};

    std::vector<std::string> lines; // every line received, without its CR

private:
    void Written(const std::string& text);
    std::string Answer(const std::string& line);
    FakeSerialLink& link_;
    std::string partial_;
};
