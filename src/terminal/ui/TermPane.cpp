// The terminal pane: received text, typing to the board, the typed-line history, and the line
// re-send mode.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "terminal/ShowText.h"
#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermKeys.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopedValueRollback>

void TfrmTerm::showText(const std::string& text) {
    ShowUnstamped(actTimestamps->isChecked() ? stamper_.Stamp(text, timeOfDay()) : text);
}

void TfrmTerm::ShowUnstamped(const std::string& text) {
    TermScreen& screen = *screen_;
    PaneBatch::View view{[&screen] { return screen.Length(); }};
    termBatch_.Show(text, view);
    // Laying out and painting the pane costs far more than the text: after a quiet spell the
    // piece shows at once, later ones merge into one update per interval.
    bool quiet = !FlushTimersRunning() && services_.clock.NowMs() - lastTermFlush_ >= FlushSpellMs();
    if (quiet)
        FlushTerm();
    else
        (bench_.sends.send.Running ? SendFlushTimer : TermFlushTimer)->SetEnabled(true);
}

int TfrmTerm::FlushSpellMs() const {
    return bench_.sends.send.Running ? SendFlushMs : TermFlushMs;
}

void TfrmTerm::FlushTerm(std::size_t most) {
    if (!termBatch_.Pending()) return;
    lastTermFlush_ = services_.clock.NowMs();
    QScopedValueRollback<bool> own(applyingText_, true);
    screen_->Apply(termBatch_.Take(most));
}

std::string TfrmTerm::TermText() const {
    return screen_->Text();
}

bool TfrmTerm::mmoTermKeyDown(int key) {
    if (!port_->IsOpen()) return false;
    FlushTerm();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (LineEditMode) {
            // The row the user chose, by arrows or a click, without the board's ACK and ENQ.
            std::string line = WithoutControls(TermRow(EditLine));
            MessageLog("\r\n" + line, Styles::None, Colours::WindowText, Messages());
            port_->Com().writeToCom(line);
            history.SetAtPrompt(line); // the CR that follows sends it: a line of the history too
            LineEditMode = false;
            lblMode->setText("");
        }
        break;
    case Qt::Key_Escape:
        LineEditMode = false;
        mmoTerm->moveCursor(QTextCursor::End);
        lblMode->setText("");
        break;
    case Qt::Key_Up:
        if (LineEditMode) {
            if (EditLine > 0) --EditLine;
        } else {
            LineEditMode = true;
            EditLine = std::max(0, TermRowCount() - 2);
            lblMode->setText("Editing");
            MessageLog("\r\nSelect & edit Line to resend", Styles::None, Colours::Teal, Messages());
        }
        break;
    case Qt::Key_Down:
        if (EditLine < TermRowCount() - 1) ++EditLine;
        break;
    default:
        break;
    }
    return true;
}

bool TfrmTerm::mmoTermKeyPress(char ch) {
    if (LineEditMode || !port_->IsOpen()) return false;
    port_->Link().WriteChar(ch);
    sessionLog_->Sent(std::string(1, ch));
    history.Typed(std::string(1, ch));
    if (actEcho->isChecked()) showText(std::string(1, ch));
    echoUntil_ = services_.clock.NowMs() + 100; // a board echoes within milliseconds
    echoChar_ = ch;
    return true;
}

void TfrmTerm::SendTyped(const QString& text) {
    for (char ch : TypedBytes(text))
        mmoTermKeyPress(ch);
}

void TfrmTerm::SendPasted(const QString& text) {
    RunCommand(services_.dialogs, [&] {
        QByteArray bytes = TypedBytes(text);
        std::string typed = AsTyped(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        TypeToBoard(typed);
        history.Typed(typed);
    });
}

bool TfrmTerm::PasteWhileOpen(const QString& text) {
    if (LineEditMode || !port_->IsOpen()) return false; // the pane's own paste
    SendPasted(text);
    return true;
}

void TfrmTerm::PasteToBoard() {
    SendPasted(QGuiApplication::clipboard()->text());
}

QMenu* TfrmTerm::TermContextMenu(const QPoint& at) {
    QMenu* menu = mmoTerm->createStandardContextMenu(at);
    // The pane's own Copy is Ctrl+Shift+C here: Ctrl+C goes to the board.
    if (QAction* copy = menu->findChild<QAction*>("edit-copy")) copy->setText("&Copy\tCtrl+Shift+C");
    menu->addAction(actFind);
    menu->addSeparator();
    QAction* toBoard = menu->addAction("Paste to board");
    toBoard->setEnabled(port_->IsOpen() && !QGuiApplication::clipboard()->text().isEmpty());
    connect(toBoard, &QAction::triggered, this, [this] { PasteToBoard(); });
    return menu;
}

bool TfrmTerm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == cboPort || watched == cboBaudRate || watched == cboStopBits || watched == cboDataBits)) {
        event->ignore();
        return true;
    }
    if (watched == mmoTerm && event->type() == QEvent::InputMethod) {
        // Dead keys and compose sequences arrive committed by the input method.
        auto* im = static_cast<QInputMethodEvent*>(event);
        if (im->commitString().isEmpty() || LineEditMode || !port_->IsOpen()) return false;
        RunCommand(services_.dialogs, [&] {
            FlushTerm();
            SendTyped(im->commitString());
        });
        // The pane still follows the composition, but inserts nothing.
        QInputMethodEvent rest(im->preeditString(), im->attributes());
        QCoreApplication::sendEvent(mmoTerm, &rest);
        return true;
    }
    if (watched != mmoTerm || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->modifiers() == Qt::ControlModifier && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down) &&
        port_->IsOpen() && !LineEditMode) {
        HistoryKey(key->key() == Qt::Key_Up);
        return true; // neither the re-send mode's arrow nor the pane's
    }
    if (key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) && key->key() == Qt::Key_V) {
        PasteToBoard();
        return true;
    }
    // A plain paste while connected goes to the board as well, not as the ^V it also makes.
    if (key->matches(QKeySequence::Paste) && !LineEditMode && port_->IsOpen()) {
        PasteToBoard();
        return true;
    }
    if (IsAltChord(key)) return port_->IsOpen() && !LineEditMode;
    bool swallowed = false;
    FlushTerm(); // the pane's own editing must see every character received before the key
    RunCommand(services_.dialogs, [&] {
        mmoTermKeyDown(key->key());
        for (char ch : KeyBytes(key))
            swallowed = mmoTermKeyPress(ch) || swallowed;
    });
    return swallowed;
}

void TfrmTerm::ClearScrean1Click() {
    FlushTerm();
    QScopedValueRollback<bool> own(applyingText_, true);
    mmoTerm->clear();
    stamper_.Restart();
}

void TfrmTerm::Font1Click() {
    RunCommand(services_.dialogs, [this] {
        QFont font = mmoTerm->font();
        QColor colour = mmoTerm->palette().color(QPalette::Text);
        if (pickFont && pickFont(font, colour)) {
            mmoTerm->setFont(font);
            QPalette p = mmoTerm->palette();
            p.setColor(QPalette::Text, colour);
            mmoTerm->setPalette(p);
        }
    });
}

void TfrmTerm::BackgroundColourClick() {
    RunCommand(services_.dialogs, [this] {
        QColor colour = mmoTerm->palette().color(QPalette::Base);
        if (pickColour && pickColour(colour)) {
            QPalette p = mmoTerm->palette();
            p.setColor(QPalette::Base, colour);
            mmoTerm->setPalette(p);
            screen_->Recolour();
        }
    });
}

// Qt's font dialog offers no colour, so the text colour has a command of its own.
void TfrmTerm::FontColourClick() {
    RunCommand(services_.dialogs, [this] {
        QColor colour = mmoTerm->palette().color(QPalette::Text);
        if (pickFontColour && pickFontColour(colour)) {
            QPalette p = mmoTerm->palette();
            p.setColor(QPalette::Text, colour);
            mmoTerm->setPalette(p);
        }
    });
}

// The tick flips as the action triggers; the senders read it where they need it.
void TfrmTerm::Echo1Click() {}

namespace {
const char* const HistoryFile = "KelpoHistory.txt";
}

void TfrmTerm::LoadHistory() {
    WholeFileRead r = ReadWholeFile(bench_.SettingsPath(HistoryFile));
    if (r.Ok()) history.Load(r.data);
}

void TfrmTerm::SaveHistory() const {
    if (history.Size() == 0) return;
    if (std::optional<std::string> problem =
            WriteWholeFile(bench_.SettingsPath(HistoryFile), history.Serialise()))
        services_.dialogs.ShowMessage(*problem);
}

void TfrmTerm::TypeToBoard(const std::string& bytes) {
    if (bytes.empty()) return;
    FlushTerm();
    port_->Link().WriteText(bytes); // no wait, as for typed characters
    sessionLog_->Sent(bytes);
    if (actEcho->isChecked()) showText(bytes);
    echoUntil_ = services_.clock.NowMs() + 100;
    echoChar_ = bytes.back();
}

// The line goes to the board's prompt as if typed, in place of what was typed there: the
// board's own line editor holds it, to edit and send with Enter.
bool TfrmTerm::HistoryKey(bool older) {
    if (!port_->IsOpen() || LineEditMode) return false;
    std::optional<std::string> line = older ? history.Older() : history.Newer();
    if (!line) return false;
    RunCommand(services_.dialogs, [&] {
        TypeToBoard(std::string(history.AtPrompt().size(), '\b') + *line);
        history.SetAtPrompt(*line);
    });
    return true;
}

void TfrmTerm::Copy1Click() {
    mmoTerm->copy(); // through the pane's own copy, which gives the board's text
}

void TfrmTerm::Find1Click() {
    findBar->Open();
}
