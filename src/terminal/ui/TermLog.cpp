// The terminal window's session log, the pane's time prefixes and its scrollback, and the
// window's own entries of the main settings file.
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/MessageLog.h"
#include "platform/WholeFile.h"
#include "platform/qt/FileNames.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColours.h"
#include "terminal/ui/TermFindBar.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QInputDialog>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextEdit>
#include <QTime>
#include <QToolButton>

// Sets up the window's extra menu entries and carries its settings between the widgets and the
// settings structures. BuildExtraActions needs the Edit, Settings and Serial menus in place and
// must run before the other methods, which use the actions it creates. ShowSettings puts loaded
// values into the widgets, and CollectSettings reads them back for saving. Between the two,
// `options` holds the values that have no widget, and paneColour_ and paneFontColour_ hold the
// colours as they were given. The dialogs are reached through function members, so a replacement
// can answer in their place.
void TfrmTerm::BuildExtraActions() {
    timeOfDay = [] { return static_cast<std::int64_t>(QTime::currentTime().msecsSinceStartOfDay()); };
    pickLogFile = [this](const std::string& suggested) { return DefaultPickLogFile(this, suggested); };
    pickScrollback = [this](int current) { return DefaultPickScrollback(this, current); };
    // The handlers take no argument, so the checked state that triggered passes is dropped; a
    // handler for a checkable entry reads the tick from its action.
    auto add = [this](QMenu* menu, const char* caption, void (TfrmTerm::*handler)(), bool checkable = false) {
        QAction* a = menu->addAction(caption);
        a->setCheckable(checkable);
        connect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    // Ctrl+C belongs to the board (it interrupts a running word); copying takes Shift as well,
    // as in other terminals.
    actCopy = add(mnuEdit, "&Copy", &TfrmTerm::Copy1Click);
    actCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
    actFind = add(mnuEdit, "&Find...", &TfrmTerm::Find1Click);
    actFind->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    for (QAction* a : {actCopy, actFind})
        a->setShortcutVisibleInContextMenu(true);

    mnuSettings->addSeparator();
    actLogSession = add(mnuSettings, "Log session to &file...", &TfrmTerm::LogSession1Click, true);
    actTimestamps = add(mnuSettings, "Ti&mestamps", &TfrmTerm::Timestamps1Click, true);
    actScrollback = add(mnuSettings, "Scrollback &lines...", &TfrmTerm::Scrollback1Click);

    actSendBreak = new QAction("Send &Break", this);
    connect(actSendBreak, &QAction::triggered, this, [this] { SendBreak1Click(); });
    QList<QAction*> serial = mnuSerial->actions();
    // Goes in as the second entry, before the old second one; with fewer than two entries the null
    // makes insertAction append it.
    mnuSerial->insertAction(serial.size() > 1 ? serial[1] : nullptr, actSendBreak);

    // Tab stays in the terminal pane (the board may want it), so the keyboard reaches the connect
    // button through this entry; it goes the button's own way and shows the port's real state.
    actConnect = new QAction("&Connect", this);
    actConnect->setCheckable(true);
    actConnect->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    // Triggering flips this action's own tick whatever the port then does; the tick is set from
    // spdConnect again each time the menu opens.
    connect(actConnect, &QAction::triggered, this, [this] { spdConnect->click(); });
    connect(mnuSerial, &QMenu::aboutToShow, this, [this] {
        QSignalBlocker quiet(actConnect);
        actConnect->setChecked(spdConnect->isChecked());
    });
    mnuSerial->insertAction(mnuSerial->actions().value(0), actConnect);
    // Entry 1 is now what used to come first, so a menu of A, B ends up as Connect, separator, A,
    // Send Break, B.
    mnuSerial->insertSeparator(mnuSerial->actions().value(1));
}

std::string TfrmTerm::DefaultLogPath() const {
    // Date and time come from one reading, so a name made at midnight can't pair the old day with
    // the new time.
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
    // With no chooser set, or a cancelled one, the limit stays as it was.
    std::optional<int> lines = pickScrollback ? pickScrollback(options.ScrollbackLines) : std::nullopt;
    if (!lines) return;
    // The chooser can be replaced, so the range is enforced here as well as in the default dialog.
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
    // Without a stored font the pane keeps the family it already has; the size is applied either
    // way.
    if (o.FontStored) font.setFamily(ToQt(v.Font));
    font.setPointSize(o.FontSize);
    mmoTerm->setFont(font);
    SetScrollbackLines(o.ScrollbackLines);
    actTimestamps->setChecked(o.Timestamps);
    if (o.MessagesHeight > 0) {
        const QList<int> sizes = Splitter1->sizes();
        const int total = sizes.value(0) + sizes.value(1);
        // With 600 pixels in all and 150 stored, the split becomes 450 and 150. A stored height
        // that would leave the terminal nothing is ignored.
        if (total > o.MessagesHeight) Splitter1->setSizes({total - o.MessagesHeight, o.MessagesHeight});
    }
    if (o.LogSession) {
        QSignalBlocker quiet(actLogSession);
        actLogSession->setChecked(true);
        // The log is reopened without asking, under a new dated name if none is stored. On failure
        // the tick goes, so CollectSettings then stores the log as off.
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
    // Must follow SetCurrentFileName, since the folder is taken from the current file.
    dlgOpenInitialDir = FolderPart(CurrentFileName());
    actEcho->setChecked(v.Echo);
    actSimpleMode->setChecked(v.Simple);
    // An entry past the end of the list selects nothing: 4 in a list of 3 gives -1.
    cboPort->setCurrentIndex(portEntry < cboPort->count() ? portEntry : -1);
}

void TfrmTerm::CollectSettings(MainSettingsValues& v, TermOptions& o) const {
    v.Baud = SelectedIndex(cboBaudRate);
    v.Port = cboPort->currentIndex();
    v.StopBits = SelectedIndex(cboStopBits);
    v.DataBits = SelectedIndex(cboDataBits);

    v.Font = FromQt(mmoTerm->font().family());
    // The application's palette is needed here, because ShowSettings has overwritten these colours
    // in the pane's own.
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

    // Copied first, so that values without a widget, such as the scrollback limit, are kept and
    // the lines below overwrite only what the widgets know better.
    o = options;
    // With no port chosen (the board unplugged at start) the remembered one is kept for next time.
    if (const int port = cboPort->currentIndex(); port > 0) {
        // Reached only from entry 1 up; entry 0 counts as no port, just like -1.
        o.PortName = FromQt(cboPort->itemText(port));
        o.PortDevice = FromQt(cboPort->itemData(port, Qt::UserRole).toString());
    }
    // Qt gives -1 as the point size of a font set in pixels; the earlier size is kept then.
    o.FontSize = mmoTerm->font().pointSize() > 0 ? mmoTerm->font().pointSize() : o.FontSize;
    // A collapsed message pane gives 0, which ShowSettings skips, leaving the splitter as it
    // stands.
    o.MessagesHeight = Splitter1->sizes().value(1);
    o.Timestamps = actTimestamps->isChecked();
    o.LogSession = actLogSession->isChecked();
}
