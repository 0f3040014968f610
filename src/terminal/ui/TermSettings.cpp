// The main settings file as the terminal window applies and writes it.
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/SerialLink.h"
#include "platform/SettingsFolder.h"
#include "platform/qt/Latin1.h"
#include "platform/qt/QtColours.h"
#include "terminal/MainSettings.h"
#include "terminal/ui/TermWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QLocale>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTimer>
#include <algorithm>

namespace {

// What the window manager's frame adds to a window's client area. It is known only once a
// window has been on the screen; until then the terminal window's frame stands in for it, as
// every window of the program is framed alike. Using the same figure for reading and writing
// keeps a write-read round trip from drifting by a frame each run.
QSize FrameExtra(const QWidget* w, QSize fallback) {
    QSize extra = w->frameGeometry().size() - w->geometry().size();
    return extra.isNull() ? fallback : extra;
}

void ApplyPlace(QWidget* w, const WindowPlace& place, QSize frame) {
    QSize extra = FrameExtra(w, frame);
    w->resize(place.width - extra.width(), place.height - extra.height());
    w->move(place.left, place.top); // a window's position is that of its frame
}

WindowPlace PlaceOf(const QWidget* w, QSize frame) {
    QSize outer = w->geometry().size() + FrameExtra(w, frame);
    return {outer.width(), outer.height(), w->pos().x(), w->pos().y()};
}

// Shows a peer as the View commands do, but leaves the terminal window the active one: the
// user's first keystrokes belong to the board.
void ShowBeside(QWidget* w) {
    bool was = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->raise();
    w->setAttribute(Qt::WA_ShowWithoutActivating, was);
}

int InList(int index, const QComboBox* list) {
    return index >= 0 && index < list->count() ? index : -1;
}

// The file's name for a colour: the system colour it was given as long as the pane still shows
// that, otherwise the colour itself.
ColourValue StoredColour(ColourValue setting, QColor shown, const QPalette& system) {
    return ToQColor(setting, system) == shown ? setting : FromQColor(shown);
}

} // namespace

std::vector<WindowPlace> DefaultAvailableScreens() {
    std::vector<WindowPlace> out;
    QList<QScreen*> screens = QGuiApplication::screens();
    QScreen* primary = QGuiApplication::primaryScreen();
    if (primary) {
        screens.removeAll(primary);
        screens.prepend(primary);
    }
    for (QScreen* s : screens) {
        QRect r = s->availableGeometry();
        out.push_back({r.width(), r.height(), r.left(), r.top()});
    }
    return out;
}

void TfrmTerm::ApplySettingsOnce() {
    if (!bench_.FirstActivation) return;
    bench_.FirstActivation = false;
    RunCommand(services_.dialogs, [this] { getSettings(); });
}

void TfrmTerm::ApplyPlaces(const MainSettingsValues& v) {
    const std::vector<WindowPlace> screens =
        availableScreens ? availableScreens() : std::vector<WindowPlace>{};
    const QSize frame = FrameExtra(this, QSize(0, 0));
    placesAwaitFrame_.clear();
    // Only an X11 window manager frames windows after they are mapped.
    const bool awaitFrames = QGuiApplication::platformName() == "xcb";
    auto place = [&](QWidget* w, const WindowPlace& stored) {
        WindowPlace kept = KeepOnScreen(stored, screens);
        ApplyPlace(w, kept, frame);
        // Until an X11 window manager has framed a window its frame is unknown: its outer size
        // came out a frame too large, and a mapped one sits a frame off. It is placed again
        // once its frame is known.
        if (awaitFrames && FrameExtra(w, QSize(0, 0)).isNull()) {
            placesAwaitFrame_.push_back({w, kept});
            if (w != this) w->installEventFilter(this);
        }
    };
    place(this, v.Term);
    const std::pair<QWidget*, std::pair<const WindowPlace*, bool>> peers[] = {
        {peers_.editor, {&v.Editor, v.showED}},
        {peers_.libMan, {&v.LibMan, v.showLM}},
        {peers_.libList, {&v.LibList, v.showLL}},
    };
    for (auto [w, placeAndShow] : peers) {
        if (!w) continue;
        place(w, *placeAndShow.first);
        if (placeAndShow.second) ShowBeside(w); // a false flag hides nothing
    }
}

void TfrmTerm::FrameMaybeKnown(QWidget* w) {
    auto it = std::find_if(placesAwaitFrame_.begin(), placesAwaitFrame_.end(),
                           [w](const AwaitingFrame& entry) { return entry.window == w; });
    if (it == placesAwaitFrame_.end() || FrameExtra(w, QSize(0, 0)).isNull()) return;
    AwaitingFrame entry = *it;
    placesAwaitFrame_.erase(it);
    QTimer::singleShot(0, w, [entry] {
        if (entry.window) ApplyPlace(entry.window, entry.place, QSize(0, 0));
    });
}

// A window never framed since it was placed (hidden all the run, or no window manager) still
// stands where it was put: its geometry holds no frame to count back out.
WindowPlace TfrmTerm::PlaceToWrite(QWidget* w, QSize frame) const {
    for (const AwaitingFrame& entry : placesAwaitFrame_)
        if (entry.window == w) return entry.place;
    return PlaceOf(w, frame);
}

void TfrmTerm::getSettings() {
    std::string problem;
    const IniFile ini = IniFile::Load(bench_.SettingsPath(SettingsFiles::Main), &problem);
    MainSettingsValues v = ReadMainSettings(ini);
    const TermOptions extra = ReadTermOptions(ini);
    if (!problem.empty()) services_.dialogs.ShowMessage(problem);

    // A rate that is not in the list would reach the port as no rate at all.
    int baud = InList(v.Baud, cboBaudRate);
    cboBaudRate->setCurrentIndex(baud >= 0 ? baud : MainSettingsValues{}.Baud);
    cboDataBits->setCurrentIndex(InList(v.DataBits, cboDataBits));
    cboStopBits->setCurrentIndex(InList(v.StopBits, cboStopBits));

    ApplyTermOptions(extra, v.Font);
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

    ApplyPlaces(v);

    actEcho->setChecked(v.Echo);
    actSimpleMode->setChecked(v.Simple);
    bench_.forth = v.forth;

    // The port the user had, wherever it stands in today's list.
    const int port = port_->EntryOfStored(v.Port, extra.PortName, extra.PortDevice);
    port_->ChooseEntryWhileClosed(port);
    cboPort->setCurrentIndex(InList(port, cboPort));
    // From here on the window holds what the file said: closing may write it back.
    settingsRead_ = true;
    if (onSettingsRead) onSettingsRead(ini);

    reSetAll();
}

void TfrmTerm::WriteSettings() {
    // Written from values never read, the file would lose the user's settings to the defaults.
    if (!settingsRead_) return;
    MainSettingsValues v;
    QLocale locale = QLocale::system();
    QDateTime now = QDateTime::currentDateTime();
    v.LastUpdate = FromQt(locale.toString(now.date(), QLocale::ShortFormat) + " " +
                          locale.toString(now.time(), QLocale::LongFormat));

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

    const QSize frame = FrameExtra(this, QSize(0, 0));
    v.Term = PlaceToWrite(this, frame);
    if (peers_.editor) {
        v.Editor = PlaceToWrite(peers_.editor, frame);
        v.showED = peers_.editor->isVisible();
    }
    if (peers_.libMan) {
        v.LibMan = PlaceToWrite(peers_.libMan, frame);
        v.showLM = peers_.libMan->isVisible();
    }
    if (peers_.libList) {
        v.LibList = PlaceToWrite(peers_.libList, frame);
        v.showLL = peers_.libList->isVisible();
    }

    v.Echo = actEcho->isChecked();
    v.Simple = actSimpleMode->isChecked();
    v.forth = bench_.forth;

    // The file is rewritten whole and renamed into place, so a failure leaves the old one as it
    // was: nothing is half written.
    const std::string path = bench_.SettingsPath(SettingsFiles::Main);
    try {
        IniFile ini = IniFile::LoadForUpdate(path);
        WriteMainSettings(ini, v);
        WriteTermOptions(ini, CurrentTermOptions());
        if (onSettingsWrite) onSettingsWrite(ini);
        ini.Save(path);
    } catch (const std::exception&) {
        services_.dialogs.ShowMessage("Cant update settings");
    }
}
