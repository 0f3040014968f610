#pragma once
#include "terminal/TypedHistory.h"

#include <QObject>
#include <QString>
#include <QTextCursor>
#include <cstdint>
#include <functional>
#include <string>

class Clock;
class Dialogs;
class PortControl;
class QPlainTextEdit;
class RichPane;
class SessionLogSwitch;
class TermScreen;

// What the keyboard does in the terminal pane while a port is open: keys, pastes and committed
// input go to the board as typed (logged, echoed when asked), Ctrl+Up and Ctrl+Down put a line
// of the history at the board's prompt, and the arrow keys choose a row of the pane to send
// again (the re-send mode). With no port open the pane is an ordinary read-only-ish text.
class TermTyping : public QObject {
public:
    struct Display {
        std::function<void()> flush;                  // received text into the pane first
        std::function<void(const std::string&)> echo; // shows typed text (the echo tick)
        std::function<bool()> echoOn;
        std::function<void(const std::string&)> showMode; // "Editing" while a row is chosen
        std::function<bool()> applyingText;               // the program moves the caret now
    };
    TermTyping(QPlainTextEdit& pane, TermScreen& screen, PortControl& port, SessionLogSwitch& log,
               Clock& clock, Dialogs& dialogs, RichPane& messages, Display display);

    // The key handlers: KeyDown sees every key first (re-send mode; true when the key only
    // steered the mode and goes no further), KeyPress each character (true when it went to the
    // board and so is not to be inserted).
    bool KeyDown(int key);
    bool KeyPress(char ch);
    // Ctrl+Up / Ctrl+Down: false when there is no line that way.
    bool HistoryKey(bool older);
    // A paste goes to the board, as typed, while a port is open; false: the pane's own paste.
    bool Paste(const QString& text);
    void PasteToBoard(const QString& text);

    // Received text after a key: true when it is to show at once (the echo of the key).
    bool EchoArrived(const std::string& text);

    bool LineEditMode = false;
    // The row Enter sends again, by its index among the pane's rows.
    int EditLine() const;
    void SetEditLine(int row);
    TypedHistory history;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void TypeToBoard(const std::string& bytes); // written at once, logged, echoed when ticked
    // What follows bytes written to the board: the log, the echo when ticked, the echo wait.
    void Written(const std::string& bytes);
    void Typed(const QString& text);
    void EndLineEdit();
    void Choose(int position); // the row that holds this position of the pane's text
    int ChosenStart() const;

    QPlainTextEdit& pane_;
    TermScreen& screen_;
    PortControl& port_;
    SessionLogSwitch& log_;
    Clock& clock_;
    Dialogs& dialogs_;
    RichPane& messages_;
    Display display_;
    // The chosen row is held as the character before its start, which the document moves with
    // its text: it stays on that row while the oldest lines go and while rows above it are laid
    // out anew, and text arriving at its start (an empty last row) leaves it where it is.
    QTextCursor chosen_;
    bool chosenFirst_ = true; // the first row: nothing before it
    // A key went to the board: until its echo is back (or a moment has passed) received text
    // shows without waiting.
    std::int64_t echoUntil_ = 0;
    char echoChar_ = 0;
};
