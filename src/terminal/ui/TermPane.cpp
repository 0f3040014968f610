// The terminal window's handlers: the terminal pane (received text, what the keyboard does,
// fonts and colours), the serial controls, the file sends, the session log, and what the
// controls show of the main settings file.
#include "platform/CommandGuard.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "platform/qt/FileNames.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColours.h"
#include "platform/qt/SteadyCaret.h"
#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateTime>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <algorithm>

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
    caret_->Shown();
}

std::string TfrmTerm::TermText() const {
    return screen_->Text();
}

void TfrmTerm::PasteToBoard() {
    typing_->PasteToBoard(QGuiApplication::clipboard()->text());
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
    // A wheel notch in passing must not close the port or open another device.
    if (event->type() == QEvent::Wheel &&
        (watched == cboPort || watched == cboBaudRate || watched == cboStopBits || watched == cboDataBits)) {
        event->ignore();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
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
    if (r.Ok()) typing_->history.Load(r.data);
}

void TfrmTerm::SaveHistory() const {
    if (typing_->history.Size() == 0) return;
    if (std::optional<std::string> problem =
            WriteWholeFile(bench_.SettingsPath(HistoryFile), typing_->history.Serialise()))
        services_.dialogs.ShowMessage(*problem);
}

void TfrmTerm::Copy1Click() {
    mmoTerm->copy(); // through the pane's own copy, which gives the board's text
}

void TfrmTerm::Find1Click() {
    findBar->Open();
}

void TfrmTerm::RefreshPors1Click() {
    RunCommand(services_.dialogs, [this] {
        const int inUse = port_->RefreshList();
        cboPort->clear();
        for (const ListedPort& entry : port_->Listed()) {
            cboPort->addItem(ToQt(entry.name));
            if (entry.tooltip.empty() && entry.device.empty()) continue;
            cboPort->setItemData(cboPort->count() - 1, ToQt(entry.tooltip), Qt::ToolTipRole);
            cboPort->setItemData(cboPort->count() - 1, ToQt(entry.device), Qt::UserRole);
        }
        cboPort->setCurrentIndex(inUse);
    });
}

int TfrmTerm::PortNumberOfEntry(int index) const {
    return port_->PortNumberOfEntry(index);
}

// The entry the list shows. The line-settings lists take only their own entries: a text typed
// there that is none of them leaves the entry chosen before.
int TfrmTerm::SelectedIndex(const QComboBox* list) const {
    if (!list->isEditable()) return list->currentIndex();
    int typed = list->findText(list->currentText(), Qt::MatchExactly);
    return typed < 0 ? list->currentIndex() : typed;
}

void TfrmTerm::ListEdited(QComboBox* list) {
    int i = list->currentIndex();
    if (list->findText(list->currentText(), Qt::MatchExactly) < 0)
        list->setEditText(i >= 0 ? list->itemText(i) : QString());
}

// After a choice the terminal pane takes the keys, except from a list that the user works with
// the keyboard: the next arrow key or Tab goes on from that list.
void TfrmTerm::FocusTermAfterChoice() {
    QWidget* focus = QApplication::focusWidget();
    if (keyedList_ && focus && (focus == keyedList_ || keyedList_->isAncestorOf(focus))) return;
    mmoTerm->setFocus(Qt::OtherFocusReason);
}

void TfrmTerm::ConnectButtonDown(bool down) {
    QSignalBlocker quiet(spdConnect); // the program's own setting is no press
    spdConnect->setChecked(down);
}

// Whatever fails on the way, the connect button tells the truth about the port, also while the
// error is on the screen.
void TfrmTerm::SerialCommand(const std::function<void()>& command) {
    RunCommand(services_.dialogs, [&] {
        try {
            command();
        } catch (...) {
            ConnectButtonDown(port_->IsOpen());
            throw;
        }
    });
    ConnectButtonDown(port_->IsOpen());
}

void TfrmTerm::spdConnectClick() {
    SerialCommand([this] { port_->ConnectPressed(); });
}

// The button stays up until the port is open; meanwhile it says what it waits for, and a press
// gives up.
void TfrmTerm::ShowConnecting(const std::string& port) {
    if (port.empty()) {
        spdConnect->setIcon(connectIcon_);
        spdConnect->setToolTip("Connect");
        spdConnect->setAccessibleDescription({});
        return;
    }
    spdConnect->setIcon(style()->standardIcon(QStyle::SP_BrowserStop));
    const QString text = "Connecting to " + ToQt(port) + " - press to give up";
    spdConnect->setToolTip(text);
    spdConnect->setAccessibleDescription(text);
}

LineChoice TfrmTerm::ShownLine() const {
    return {SelectedIndex(cboBaudRate), SelectedIndex(cboStopBits), SelectedIndex(cboDataBits),
            actDTRLow->isChecked()};
}

void TfrmTerm::reSetAll() {
    for (QComboBox* list : {cboBaudRate, cboStopBits, cboDataBits})
        ListEdited(list); // a text left unfinished shows the entry used
    port_->ApplyLine(ShownLine());
}

void TfrmTerm::cboPortChange() {
    SerialCommand([this] {
        port_->ChooseEntry(cboPort->currentIndex());
        FocusTermAfterChoice();
    });
}

void TfrmTerm::PortChange() {
    if (port_->Reopen()) FocusTermAfterChoice();
}

void TfrmTerm::cboBaudRateChange() {
    SerialCommand([this] {
        port_->ChooseBaud(SelectedIndex(cboBaudRate));
        PortChange();
    });
}

void TfrmTerm::cboStopBitsChange() {
    SerialCommand([this] {
        port_->ChooseStopBits(SelectedIndex(cboStopBits));
        PortChange();
    });
}

void TfrmTerm::cboDataBitsChange() {
    SerialCommand([this] {
        const int chosen = SelectedIndex(cboDataBits);
        const int usable = port_->UsableDataBits(chosen);
        if (usable != chosen) cboDataBits->setCurrentIndex(usable);
        port_->ChooseDataBits(usable);
        PortChange();
    });
}

void TfrmTerm::DTRLow1Click() {
    // The action has flipped its tick already.
    RunCommand(services_.dialogs, [this] { port_->SetDtrLow(actDTRLow->isChecked()); });
}

void TfrmTerm::Reset1Click() {
    RunCommand(services_.dialogs, [this] {
        QPalette saved = mmoTerm->palette();
        port_->PulseReset(actDTRLow->isChecked(), [this, &saved] {
            QPalette black = saved;
            black.setColor(QPalette::Base, Qt::black);
            mmoTerm->setPalette(black);
            repaint();
            mmoTerm->viewport()->repaint();
        });
        mmoTerm->setPalette(saved);
    });
}

void TfrmTerm::SendBreak1Click() {
    RunCommand(services_.dialogs, [this] { port_->SendBreak([this] { FlushTerm(); }); });
}

// The port object's reports: the connect button, a port gone and a port back.
void TfrmTerm::WatchPort() {
    port_->openChanged = [this](bool open) { ConnectButtonDown(open); };
    port_->connectingTo = [this](const std::string& port) { ShowConnecting(port); };
    port_->connected = [this] {
        SerialCommand([this] {
            reSetAll();
            mmoTerm->setFocus(Qt::OtherFocusReason);
        });
    };
    port_->lost = [this](const std::string& message) {
        sends_->PortClosed();
        // Told once, outside the serial port's own signal.
        QTimer::singleShot(0, this, [this, message] {
            if (!port_->IsOpen()) services_.dialogs.ShowWithdrawable(message, LostPortBox);
        });
    };
    // The box about its loss is over. As a connect does: the line settings and DTR as the
    // window shows them.
    port_->back = [this] {
        services_.dialogs.Withdraw(LostPortBox);
        SerialCommand([this] { reSetAll(); });
    };
    port_->lineEvent = [this](const std::string& what) { sessionLog_->Event(what); };
    actReconnect = mnuSerial->addAction("Reconnect &automatically");
    actReconnect->setCheckable(true);
    actReconnect->setChecked(port_->ReconnectOn());
    connect(actReconnect, &QAction::triggered, this,
            [this] { port_->SetReconnect(actReconnect->isChecked()); });
}

void TfrmTerm::SendTextFile1Click() {
    RunCommand(services_.dialogs, [this] {
        std::optional<std::string> picked =
            pickSendFile(SendFileFilter, dlgOpenFilterIndex, dlgOpenInitialDir);
        if (!picked) return;
        SetCurrentFileName(*picked);
        dlgOpenInitialDir = FolderPart(*picked);
        SendTextFile();
    });
}

void TfrmTerm::ReSendTextFile1Click() {
    RunCommand(services_.dialogs, [this] {
        if (CurrentFileName().empty()) {
            services_.dialogs.ShowMessage("No file to send");
            return;
        }
        SendTextFile();
    });
}

void TfrmTerm::SendFile(const std::string& path) {
    // While a send runs the current file stays the one being sent; Send Text File refuses.
    if (!sends_->Running()) SetCurrentFileName(path);
    SendTextFile();
}

void TfrmTerm::SendTextFile() {
    RunCommand(services_.dialogs, [this] { sends_->SendTextFile(actSimpleMode->isChecked()); });
}

void TfrmTerm::ShowSendProgress(const SendProgress& progress) {
    const bool running = progress.Running();
    ProgressBar1->setRange(0, std::max(1, progress.Total()));
    if (ProgressBar1->value() != progress.Sent()) {
        // A progress bar paints a new value at once, apart from the rest of the window's
        // changes: with its updates held back it is painted with them, in one pass.
        ProgressBar1->setUpdatesEnabled(false);
        ProgressBar1->setValue(progress.Sent());
        ProgressBar1->setUpdatesEnabled(true);
    }
    ProgressBar1->setVisible(running);
    btnCancel->setVisible(running);
    ShowSendStatus(progress.StatusText());
}

std::string TfrmTerm::DefaultLogPath() const {
    const QDateTime now = QDateTime::currentDateTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return bench_.settingsFolder + "logs/" +
           SessionLog::DefaultName(d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second());
}

void TfrmTerm::LogSession1Click() {
    // The action has flipped its tick already.
    if (!actLogSession->isChecked()) {
        sessionLog_->SwitchOff();
        return;
    }
    if (sessionLog_->SwitchOn(DefaultLogPath(), pickLogFile)) return;
    QSignalBlocker quiet(actLogSession);
    actLogSession->setChecked(false);
}

void TfrmTerm::Timestamps1Click() {
    options.Timestamps = actTimestamps->isChecked();
    stamper_.Restart();
}

void TfrmTerm::Scrollback1Click() {
    std::optional<int> lines = pickScrollback ? pickScrollback(options.ScrollbackLines) : std::nullopt;
    if (!lines) return;
    options.ScrollbackLines = std::clamp(*lines, ScrollbackMin, ScrollbackMax);
    SetScrollbackLines(options.ScrollbackLines);
}

void TfrmTerm::SetScrollbackLines(int lines) {
    screen_->SetScrollback(static_cast<std::size_t>(lines));
    termBatch_.KeepLines(static_cast<std::size_t>(lines));
}

namespace {

// The file's name for a colour: the system colour it was given as long as the pane still shows
// that, otherwise the colour itself.
ColourValue StoredColour(ColourValue setting, QColor shown, const QPalette& system) {
    return ToQColor(setting, system) == shown ? setting : FromQColor(shown);
}

} // namespace

void TfrmTerm::ShowSettings(const MainSettingsValues& v, const TermOptions& o, int portEntry) {
    cboBaudRate->setCurrentIndex(v.Baud);
    cboDataBits->setCurrentIndex(v.DataBits);
    cboStopBits->setCurrentIndex(v.StopBits);

    options = o;
    QFont font = mmoTerm->font();
    if (o.FontStored) font.setFamily(ToQt(v.Font));
    font.setPointSize(o.FontSize);
    mmoTerm->setFont(font);
    SetScrollbackLines(o.ScrollbackLines);
    actTimestamps->setChecked(o.Timestamps);
    if (o.MessagesHeight > 0) {
        const QList<int> sizes = Splitter1->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        if (total > o.MessagesHeight) Splitter1->setSizes({total - o.MessagesHeight, o.MessagesHeight});
    }
    if (o.LogSession) {
        QSignalBlocker quiet(actLogSession);
        actLogSession->setChecked(true);
        if (!sessionLog_->Open(o.LogFile.empty() ? DefaultLogPath() : o.LogFile))
            actLogSession->setChecked(false);
    }
    LoadHistory();

    const QPalette system = QApplication::palette(mmoTerm);
    QPalette pane = mmoTerm->palette();
    pane.setColor(QPalette::Base, ToQColor(v.Colour, system));
    pane.setColor(QPalette::Text, ToQColor(v.FontColour, system));
    mmoTerm->setPalette(pane);
    screen_->Recolour();
    paneColour_ = v.Colour;
    paneFontColour_ = v.FontColour;

    dlgOpenFilterIndex = v.FilterIndex;
    SetCurrentFileName(v.LastFile);
    actDTRLow->setChecked(v.DTRLow); // the line itself follows with reSetAll
    actReconnect->setChecked(v.Reconnect);
    port_->SetReconnect(v.Reconnect);
    dlgOpenInitialDir = FolderPart(CurrentFileName());
    actEcho->setChecked(v.Echo);
    actSimpleMode->setChecked(v.Simple);
    cboPort->setCurrentIndex(portEntry < cboPort->count() ? portEntry : -1);
}

void TfrmTerm::CollectSettings(MainSettingsValues& v, TermOptions& o) const {
    v.Baud = SelectedIndex(cboBaudRate);
    v.Port = cboPort->currentIndex();
    v.StopBits = SelectedIndex(cboStopBits);
    v.DataBits = SelectedIndex(cboDataBits);

    v.Font = FromQt(mmoTerm->font().family());
    const QPalette system = QApplication::palette(mmoTerm);
    const QPalette pane = mmoTerm->palette();
    v.Colour = StoredColour(paneColour_, pane.color(QPalette::Base), system);
    v.FontColour = StoredColour(paneFontColour_, pane.color(QPalette::Text), system);

    v.FilterIndex = dlgOpenFilterIndex;
    v.LastFile = CurrentFileName();
    v.DTRLow = actDTRLow->isChecked();
    v.Reconnect = actReconnect->isChecked();
    v.Echo = actEcho->isChecked();
    v.Simple = actSimpleMode->isChecked();

    o = options;
    // With no port chosen (the board unplugged at start) the remembered one is kept for next time.
    if (const int port = cboPort->currentIndex(); port > 0) {
        o.PortName = FromQt(cboPort->itemText(port));
        o.PortDevice = FromQt(cboPort->itemData(port, Qt::UserRole).toString());
    }
    o.FontSize = mmoTerm->font().pointSize() > 0 ? mmoTerm->font().pointSize() : o.FontSize;
    o.MessagesHeight = Splitter1->sizes().value(1);
    o.Timestamps = actTimestamps->isChecked();
    o.LogSession = actLogSession->isChecked();
}
