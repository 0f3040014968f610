#include "terminal/ui/TermTyping.h"
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "terminal/LineStamper.h"
#include "terminal/PortControl.h"
#include "terminal/SessionLogSwitch.h"
#include "terminal/ShowText.h"
#include "terminal/ui/TermKeys.h"
#include "terminal/ui/TermScreen.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <algorithm>

TermTyping::TermTyping(QPlainTextEdit& pane, TermScreen& screen, PortControl& port, SessionLogSwitch& log,
                       Clock& clock, Dialogs& dialogs, RichPane& messages, Display display)
    : pane_(pane), screen_(screen), port_(port), log_(log), clock_(clock), dialogs_(dialogs),
      messages_(messages), display_(std::move(display)), chosen_(pane.document()) {
    pane_.installEventFilter(this);
    // In re-send mode the row to send is the one the user puts the caret on, by arrows or a
    // click; text arriving meanwhile moves the caret but not the choice.
    connect(&pane_, &QPlainTextEdit::cursorPositionChanged, this, [this] {
        if (LineEditMode && !display_.applyingText()) Choose(pane_.textCursor().position());
    });
}

void TermTyping::Choose(int position) {
    const int start = screen_.RowStart(screen_.RowOf(position));
    chosenFirst_ = start == 0;
    chosen_.setPosition(std::max(0, start - 1));
}

int TermTyping::ChosenStart() const {
    return chosenFirst_ ? 0 : chosen_.position() + 1;
}

int TermTyping::EditLine() const {
    return screen_.RowOf(ChosenStart());
}

void TermTyping::SetEditLine(int row) {
    Choose(screen_.RowStart(row));
}

void TermTyping::EndLineEdit() {
    LineEditMode = false;
    display_.showMode("");
}

bool TermTyping::KeyDown(int key) {
    if (!port_.IsOpen()) return false;
    display_.flush();
    bool steered = false;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (LineEditMode) {
            // The row the user chose, by arrows or a click, without the board's ACK and ENQ and
            // without the pane's time prefix (also on rows stamped before the tick went off).
            std::string line = WithoutControls(WithoutTimePrefix(screen_.RowAt(ChosenStart())));
            MessageLog("\r\n" + line, Styles::None, Colours::WindowText, messages_);
            port_.Com().writeToCom(line);
            history.SetAtPrompt(line); // the CR that follows sends it: a line of the history too
            EndLineEdit();
        }
        break;
    case Qt::Key_Escape:
        // Leaving the mode is all this Escape does: a board's line editor would take an ESC as
        // the start of a sequence and eat the next keys typed.
        steered = LineEditMode;
        LineEditMode = false;
        pane_.moveCursor(QTextCursor::End);
        display_.showMode("");
        break;
    case Qt::Key_Up:
        if (LineEditMode) {
            if (const int row = EditLine(); row > 0) SetEditLine(row - 1);
        } else {
            LineEditMode = true;
            SetEditLine(std::max(0, screen_.RowCount() - 2));
            display_.showMode("Editing");
            MessageLog("\r\nSelect & edit Line to resend", Styles::None, Colours::Teal, messages_);
        }
        break;
    case Qt::Key_Down:
        if (const int row = EditLine(); row < screen_.RowCount() - 1) SetEditLine(row + 1);
        break;
    default:
        break;
    }
    return steered;
}

bool TermTyping::KeyPress(char ch) {
    if (LineEditMode || !port_.IsOpen()) return false;
    port_.Link().WriteChar(ch);
    Written(std::string(1, ch));
    history.Typed(std::string(1, ch));
    return true;
}

void TermTyping::Written(const std::string& bytes) {
    // As in a terminal, typing brings the view back to the newest output.
    if (screen_.ReadingBack() && !LineEditMode) screen_.FollowOutput();
    log_.Sent(bytes);
    if (display_.echoOn()) display_.echo(bytes);
    echoUntil_ = clock_.NowMs() + 100; // a board echoes within milliseconds
    echoChar_ = bytes.back();
}

bool TermTyping::EchoArrived(const std::string& text) {
    if (echoUntil_ == 0) return false;
    const std::int64_t now = clock_.NowMs();
    const bool showNow = now <= echoUntil_;
    if (now > echoUntil_ || text.find(echoChar_) != std::string::npos) echoUntil_ = 0;
    return showNow;
}

void TermTyping::TypeToBoard(const std::string& bytes) {
    if (bytes.empty()) return;
    display_.flush();
    port_.Link().WriteText(bytes); // no wait, as for typed characters
    Written(bytes);
}

void TermTyping::Typed(const QString& text) {
    for (char ch : TypedBytes(text))
        KeyPress(ch);
}

void TermTyping::PasteToBoard(const QString& text) {
    RunCommand(dialogs_, [&] {
        QByteArray bytes = TypedBytes(text);
        std::string typed = AsTyped(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        TypeToBoard(typed);
        history.Typed(typed);
    });
}

bool TermTyping::Paste(const QString& text) {
    if (LineEditMode || !port_.IsOpen()) return false; // the pane's own paste
    PasteToBoard(text);
    return true;
}

// The line goes to the board's prompt as if typed, in place of what was typed there: the
// board's own line editor holds it, to edit and send with Enter.
bool TermTyping::HistoryKey(bool older) {
    if (!port_.IsOpen() || LineEditMode) return false;
    std::optional<std::string> line = older ? history.Older() : history.Newer();
    if (!line) return false;
    RunCommand(dialogs_, [&] {
        TypeToBoard(std::string(history.AtPrompt().size(), '\b') + *line);
        history.SetAtPrompt(*line);
    });
    return true;
}

bool TermTyping::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &pane_ && event->type() == QEvent::InputMethod) {
        // Dead keys and compose sequences arrive committed by the input method.
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty() || LineEditMode || !port_.IsOpen()) return false;
        RunCommand(dialogs_, [&] {
            display_.flush();
            Typed(im->commitString());
        });
        // The pane still follows the composition, but inserts nothing.
        QInputMethodEvent rest(im->preeditString(), im->attributes());
        QCoreApplication::sendEvent(&pane_, &rest);
        return true;
    }
    if (watched != &pane_ || event->type() != QEvent::KeyPress) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        port_.IsOpen() && !LineEditMode) {
        HistoryKey(key->key() == Qt::Key_Up);
        return true; // neither the re-send mode's arrow nor the pane's
    }
    // Page Up and Down scroll as the scroll bar does, so that output arriving leaves the view
    // where the user reads; the caret stays at the prompt.
    if ((key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown) &&
        key->modifiers() == Qt::NoModifier && port_.IsOpen() && !LineEditMode) {
        pane_.verticalScrollBar()->triggerAction(key->key() == Qt::Key_PageUp
                                                     ? QAbstractSlider::SliderPageStepSub
                                                     : QAbstractSlider::SliderPageStepAdd);
        return true;
    }
    // Ctrl+Shift+V, and a plain paste while connected: to the board, not as the ^V it also makes.
    if ((key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && key->key() == Qt::Key_V) ||
        (key->matches(QKeySequence::Paste) && !LineEditMode && port_.IsOpen())) {
        PasteToBoard(QGuiApplication::clipboard()->text());
        return true;
    }
    // Tab goes to the board; Ctrl+Tab and Ctrl+Shift+Tab leave the pane, as they leave the other
    // panes that take Tab.
    if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) &&
        (key->modifiers() & Qt::ControlModifier)) {
        const bool back = key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier);
        QKeyEvent move(QEvent::KeyPress, back ? Qt::Key_Backtab : Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(pane_.window(), &move); // the window's own focus chain
        return true;
    }
    if (IsAltChord(key)) return port_.IsOpen() && !LineEditMode;
    bool swallowed = false;
    display_.flush(); // the pane's own editing must see every character received before the key
    RunCommand(dialogs_, [&] {
        if (KeyDown(key->key())) {
            swallowed = true;
            return;
        }
        for (char ch : KeyBytes(key))
            swallowed = KeyPress(ch) || swallowed;
    });
    return swallowed;
}
