/*
 * Turns the link's writes into whole lines and answers each through the link's receive path.
 * Writes may split a line anywhere, since an unfinished one waits in partial_ for its CR. Answers
 * reach the program only when the pump next runs.
 */
#include "support/ScriptedBoard.h"

#include <cctype>
#include <sstream>

ScriptedBoard::ScriptedBoard(FakeSerialLink& link) : link_(link) {
    link_.onWrite = [this](const std::string& text) { Written(text); };
}

ScriptedBoard::~ScriptedBoard() {
    // The handler captures this, so it must not outlive the board.
    link_.onWrite = nullptr;
}

void ScriptedBoard::Written(const std::string& text) {
    for (char c : text) {
        if (c != '\r') {
            partial_ += c;
            continue;
        }
        lines.push_back(partial_);
        std::string answer = Answer(partial_);
        partial_.clear();
        if (!answer.empty()) link_.Receive(answer);
    }
}

std::string ScriptedBoard::Answer(const std::string& line) {
    if (rule)
        if (auto a = rule(line)) return *a;
    if (!script.empty()) {
        std::string a = script.front();
        script.pop_front();
        return a;
    }
    if (checkWords) {
        if (line.rfind("//", 0) == 0) return "\x06";
        std::istringstream words(line);
        std::string w;
        bool naming = false;
        std::vector<std::string> named; // known only once the whole line is accepted
        while (words >> w) {
            // A backslash standing alone as a word ends the check; the rest of the line is
            // accepted unread.
            if (w == "\\") break;
            if (naming) {
                named.push_back(w);
                naming = false;
                continue;
            }
            // Digits and minus signs in any mix pass as a number, so "-12" does and "1.5" does
            // not.
            bool number = !w.empty();
            for (char c : w)
                number = number && (std::isdigit(static_cast<unsigned char>(c)) || c == '-');
            if (number || known.count(w)) {
                naming = w == ":";
                continue;
            }
            return "\r\nUndefined word " + w + "\x05";
        }
        // With ": sq dup * ;" sq becomes known here, after the last word passed. A refused line
        // teaches nothing, and a definition that uses its own new name is refused.
        known.insert(named.begin(), named.end());
    }
    return "\x06";
}
