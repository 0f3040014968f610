// The terminal pane: received text, typing to the target, and the line re-send mode.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/qt/Latin1.h"
#include "terminal/ShowText.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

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
        (bench_.send.Running ? SendFlushTimer : TermFlushTimer)->SetEnabled(true);
}

int TfrmTerm::FlushSpellMs() const {
    return bench_.send.Running ? SendFlushMs : TermFlushMs;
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

int TfrmTerm::TermRowCount() const {
    int rows = 0;
    for (QTextBlock b = mmoTerm->document()->begin(); b.isValid(); b = b.next())
        rows += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    return rows;
}

std::string TfrmTerm::TermRow(int index) const {
    int row = 0;
    for (QTextBlock b = mmoTerm->document()->begin(); b.isValid(); b = b.next()) {
        QTextLayout* layout = b.layout();
        int lines = layout && layout->lineCount() > 0 ? layout->lineCount() : 1;
        if (index < row + lines) {
            if (lines == 1) return TermScreen::FromPane(b.text());
            QTextLine line = layout->lineAt(index - row);
            return TermScreen::FromPane(b.text().mid(line.textStart(), line.textLength()));
        }
        row += lines;
    }
    return {};
}

int TfrmTerm::CaretRow() const {
    QTextCursor caret = mmoTerm->textCursor();
    QTextBlock at = caret.block();
    int row = 0;
    for (QTextBlock b = mmoTerm->document()->begin(); b.isValid() && b != at; b = b.next())
        row += b.layout() && b.layout()->lineCount() > 0 ? b.layout()->lineCount() : 1;
    if (QTextLayout* layout = at.layout(); layout && layout->lineCount() > 0) {
        QTextLine line = layout->lineForTextPosition(caret.positionInBlock());
        row += line.isValid() ? line.lineNumber() : layout->lineCount() - 1;
    }
    return row;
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
            typedLine_ = line; // the CR that follows sends it: a line of the history too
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
    LogSent(std::string(1, ch));
    TrackTyped(std::string(1, ch));
    if (actEcho->isChecked()) showText(std::string(1, ch));
    echoUntil_ = services_.clock.NowMs() + 100; // a board echoes within milliseconds
    echoChar_ = ch;
    return true;
}

namespace {

// The bytes a text gives in the pane's 8-bit encoding; what it cannot hold is no key of the board.
QByteArray TypedBytes(const QString& text) {
    QByteArray out;
    for (QChar ch : text)
        if (ch.unicode() < 256) out += static_cast<char>(ch.unicode());
    return out;
}

// Alt and Ctrl+Alt chords are commands, not characters. Windows reports AltGr as Ctrl+Alt; its
// characters are printable ones and still go out.
bool IsAltChord(const QKeyEvent* key) {
    Qt::KeyboardModifiers m = key->modifiers();
    if (!(m & Qt::AltModifier)) return false;
#ifdef Q_OS_WIN
    if ((m & Qt::ControlModifier) && !key->text().isEmpty() && key->text().at(0).isPrint()) return false;
#endif
    return true;
}

} // namespace

void TfrmTerm::SendTyped(const QString& text) {
    for (char ch : TypedBytes(text))
        mmoTermKeyPress(ch);
}

void TfrmTerm::SendPasted(const QString& text) {
    RunCommand(services_.dialogs, [&] {
        QByteArray bytes = TypedBytes(text);
        std::string typed = AsTyped(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
        TypeToBoard(typed);
        TrackTyped(typed);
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
        QByteArray chars = TypedBytes(key->text());
        // A Ctrl chord is its control character (Ctrl+C interrupts the board), whatever text
        // the platform gives with it.
        if ((key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) ==
                Qt::ControlModifier &&
            key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z)
            chars = QByteArray(1, static_cast<char>(key->key() - Qt::Key_A + 1));
        // Keys Qt gives no text for still produce their control characters.
        if (chars.isEmpty()) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                chars = "\r";
            else if (key->key() == Qt::Key_Escape)
                chars = "\x1b";
            else if (key->key() == Qt::Key_Backspace)
                chars = "\b";
            else if (key->key() == Qt::Key_Tab)
                chars = "\t";
        }
        for (char ch : chars)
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

bool DefaultPickFont(QFont& font, QColor& colour) {
    bool ok = false;
    QFont chosen = QFontDialog::getFont(&ok, font, nullptr, "Font");
    if (ok) font = chosen;
    (void)colour; // Qt's font dialog has no colour; the pane keeps its font colour
    return ok;
}

namespace {
bool PickColour(QColor& colour, const char* title) {
    QColor chosen = QColorDialog::getColor(colour, nullptr, title);
    if (!chosen.isValid()) return false;
    colour = chosen;
    return true;
}
} // namespace

bool DefaultPickColour(QColor& colour) {
    return PickColour(colour, "Background");
}

bool DefaultPickFontColour(QColor& colour) {
    return PickColour(colour, "Text colour");
}
