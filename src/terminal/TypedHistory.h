#pragma once
#include <cstddef>
#include <deque>
#include <optional>
#include <string>

// The lines the user typed at the board's prompt, newest last, walked with Ctrl+Up and
// Ctrl+Down. Kept between runs, one line a line of its file.
class TypedHistory {
public:
    static constexpr std::size_t Capacity = 500;

    // A line typed and sent; an empty line or a repeat of the newest one is not kept again. Ends
    // any walk.
    void Add(const std::string& line);
    // One step older / newer than the line the walk stands on; nothing past the oldest. A step
    // newer than the newest ends the walk and gives the empty line, the fresh prompt.
    std::optional<std::string> Older();
    std::optional<std::string> Newer();
    void EndWalk() { walk_ = lines_.size(); }

    std::size_t Size() const { return lines_.size(); }
    const std::deque<std::string>& Lines() const { return lines_; }

    std::string Serialise() const;                        // LF after every line
    static TypedHistory Parse(const std::string& stored); // CR LF or LF; the newest Capacity kept
    // The stored lines in place of these; what stands at the prompt stays.
    void Load(const std::string& stored);

    // What the board's line editor holds, followed from the bytes typed to it: printable
    // characters since the last Enter, less those rubbed out. Enter keeps the line; a control
    // character other than a backspace or a tab ends it unsent (Ctrl+C, Escape).
    void Typed(const std::string& bytes);
    const std::string& AtPrompt() const { return atPrompt_; }
    void SetAtPrompt(const std::string& line) { atPrompt_ = line; }

private:
    std::deque<std::string> lines_;
    std::size_t walk_ = 0; // lines_.size(): not walking
    std::string atPrompt_;
};
