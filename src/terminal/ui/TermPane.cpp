// The terminal pane: received text, typing to the target, and the line re-send mode.
#include "platform/CommandGuard.h"
#include "platform/qt/Latin1.h"
#include "terminal/MessageLog.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QColorDialog>
#include <QComboBox>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

void TfrmTerm::showText(const std::string& text) {
    TermScreen& screen = *screen_;
    PaneBatch::View view{[&screen] { return screen.Length(); },
                         [&screen](std::size_t n, std::size_t skip) { return screen.Tail(n, skip); }};
    termBatch_.Show(text, view);
    // Laying out and painting the pane costs far more than the text: after a quiet spell the
    // piece shows at once, later ones merge into one update per interval.
    bool quiet = !TermFlushTimer->Enabled() && services_.clock.NowMs() - lastTermFlush_ >= TermFlushMs;
    if (quiet)
        FlushTerm();
    else
        TermFlushTimer->SetEnabled(true);
}

void TfrmTerm::FlushTerm() {
    if (!termBatch_.Pending()) return;
    lastTermFlush_ = services_.clock.NowMs();
    screen_->Apply(termBatch_.Take());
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

bool TfrmTerm::mmoTermKeyDown(int key) {
    if (!services_.serial.IsOpen()) return false;
    FlushTerm();
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (LineEditMode) {
            std::string line = TermRow(EditLine);
            MessageLog("\r\n" + line, Styles::None, Colours::WindowText, Messages());
            com_->writeToCom(line);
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
    if (LineEditMode || !services_.serial.IsOpen()) return false;
    services_.serial.WriteChar(ch);
    if (actEcho->isChecked()) showText(std::string(1, ch));
    echoDue_ = true;
    return true;
}

bool TfrmTerm::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Wheel &&
        (watched == cboPort || watched == cboBaudRate || watched == cboStopBits || watched == cboDataBits)) {
        event->ignore();
        return true;
    }
    if (watched != mmoTerm || event->type() != QEvent::KeyPress)
        return QMainWindow::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    bool swallowed = false;
    FlushTerm(); // the pane's own editing must see every character received before the key
    RunCommand(services_.dialogs, [&] {
        mmoTermKeyDown(key->key());
        QByteArray chars = key->text().toLatin1();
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
    mmoTerm->clear();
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
