#include "terminal/ui/MainSettingsFile.h"
#include "link/LineSettings.h"
#include "platform/CommandGuard.h"
#include "platform/IniFile.h"
#include "platform/SettingsFolder.h"
#include "platform/qt/Latin1.h"
#include "terminal/PortControl.h"

#include <QDateTime>
#include <QEvent>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

// Shows a peer as the View commands do, but leaves the terminal window the active one: the
// user's first keystrokes belong to the board.
void ShowBeside(QWidget* w) {
    bool was = w->testAttribute(Qt::WA_ShowWithoutActivating);
    w->setAttribute(Qt::WA_ShowWithoutActivating, true);
    w->show();
    w->raise();
    w->setAttribute(Qt::WA_ShowWithoutActivating, was);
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

MainSettingsFile::MainSettingsFile(const std::string& folder, bool& firstActivation, ForthValues& forth,
                                   Dialogs& dialogs, PortControl& port, QWidget& term)
    : folder_(folder), firstActivation_(firstActivation), forth_(forth), dialogs_(dialogs), port_(port),
      term_(term) {
    availableScreens = DefaultAvailableScreens;
    framesLate = QGuiApplication::platformName() == "xcb";
}

std::string MainSettingsFile::Path() const {
    return folder_ + SettingsFiles::Main;
}

void MainSettingsFile::SetPeers(QWidget* editor, QWidget* libMan, QWidget* libList) {
    editor_ = editor;
    libMan_ = libMan;
    libList_ = libList;
}

void MainSettingsFile::ApplyOnce() {
    if (!firstActivation_) return;
    firstActivation_ = false;
    RunCommand(dialogs_, [this] { getSettings(); });
}

// What the window manager's frame adds to a window's client area. It is known only once a
// window has been on the screen; until then the terminal window's frame stands in for it, as
// every window of the program is framed alike. Using the same figure for reading and writing
// keeps a write-read round trip from drifting by a frame each run.
QSize MainSettingsFile::FrameExtra(const QWidget* w, QSize fallback) const {
    const QSize extra = frameOf ? frameOf(w) : w->frameGeometry().size() - w->geometry().size();
    return extra.isNull() ? fallback : extra;
}

QRect MainSettingsFile::ApplyPlace(QWidget* w, const WindowPlace& place, QSize frame) const {
    const QSize extra = FrameExtra(w, frame);
    w->resize(place.width - extra.width(), place.height - extra.height());
    w->move(place.left, place.top); // a window's position is that of its frame
    return w->geometry();
}

WindowPlace MainSettingsFile::PlaceOf(const QWidget* w, QSize frame) const {
    const QSize outer = w->geometry().size() + FrameExtra(w, frame);
    return {outer.width(), outer.height(), w->pos().x(), w->pos().y()};
}

void MainSettingsFile::ApplyPlaces(const MainSettingsValues& v) {
    const std::vector<WindowPlace> screens =
        availableScreens ? availableScreens() : std::vector<WindowPlace>{};
    const QSize frame = FrameExtra(&term_, QSize(0, 0));
    placesAwaitFrame_.clear();
    auto place = [&](QWidget* w, const WindowPlace& stored) {
        WindowPlace kept = KeepOnScreen(stored, screens);
        const QRect put = ApplyPlace(w, kept, frame);
        // Until an X11 window manager has framed a window its frame is unknown: its outer size
        // came out a frame too large, and a mapped one sits a frame off. It is placed again
        // once its frame is known.
        if (framesLate && FrameExtra(w, QSize(0, 0)).isNull()) {
            placesAwaitFrame_.push_back({w, kept, put, {}, {}});
            w->installEventFilter(this);
        }
    };
    place(&term_, v.Term);
    const std::pair<QWidget*, std::pair<const WindowPlace*, bool>> peers[] = {
        {editor_, {&v.Editor, v.showED}},
        {libMan_, {&v.LibMan, v.showLM}},
        {libList_, {&v.LibList, v.showLL}},
    };
    for (auto [w, placeAndShow] : peers) {
        if (!w) continue;
        place(w, *placeAndShow.first);
        if (placeAndShow.second) ShowBeside(w); // a false flag hides nothing
    }
}

bool MainSettingsFile::eventFilter(QObject* watched, QEvent* event) {
    if (placesAwaitFrame_.empty() || !watched->isWidgetType()) return QObject::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    const QEvent::Type type = event->type();
    if ((type == QEvent::Move || type == QEvent::Resize) && !event->spontaneous()) {
        // The program's own resize or move (or a show that sends the pending ones). The manager
        // may still answer the map with the geometry it took the window over with, undoing it:
        // it is given again once the window is framed.
        for (AwaitingFrame& entry : placesAwaitFrame_) {
            if (entry.window != w) continue;
            if (type == QEvent::Move)
                entry.askedPos = w->pos() != entry.put.topLeft() ? std::optional(w->pos()) : std::nullopt;
            else
                entry.askedSize = w->size() != entry.put.size() ? std::optional(w->size()) : std::nullopt;
        }
    }
    if (type == QEvent::Move || type == QEvent::Resize || type == QEvent::Show || type == QEvent::Paint)
        FrameMaybeKnown(w);
    return QObject::eventFilter(watched, event);
}

void MainSettingsFile::FrameMaybeKnown(QWidget* w) {
    auto it = std::find_if(placesAwaitFrame_.begin(), placesAwaitFrame_.end(),
                           [w](const AwaitingFrame& entry) { return entry.window == w; });
    if (it == placesAwaitFrame_.end() || FrameExtra(w, QSize(0, 0)).isNull()) return;
    AwaitingFrame entry = *it;
    placesAwaitFrame_.erase(it);
    QTimer::singleShot(0, w, [this, entry] {
        QWidget* placed = entry.window;
        if (!placed) return;
        const QSize extra = FrameExtra(placed, QSize(0, 0));
        const QSize size = entry.askedSize.value_or(
            QSize(entry.place.width - extra.width(), entry.place.height - extra.height()));
        const QPoint corner = entry.askedPos.value_or(QPoint(entry.place.left, entry.place.top));
        // The client's place, not the frame's: a move of the frame this early is taken by some
        // managers for one of the client.
        const QPoint client = placed->geometry().topLeft() - placed->frameGeometry().topLeft();
        placed->setGeometry(QRect(corner + client, size));
    });
}

// A window never framed since it was placed (hidden all the run, or no window manager) and
// still as placed stands where it was put: its geometry holds no frame to count back out.
WindowPlace MainSettingsFile::PlaceToWrite(QWidget* w, QSize frame) const {
    for (const AwaitingFrame& entry : placesAwaitFrame_)
        if (entry.window == w && w->geometry() == entry.put) return entry.place;
    return PlaceOf(w, frame);
}

namespace {
int InRange(int index, std::size_t count) {
    return index >= 0 && index < static_cast<int>(count) ? index : -1;
}
} // namespace

void MainSettingsFile::getSettings() {
    std::string problem;
    const IniFile ini = IniFile::Load(Path(), &problem);
    MainSettingsValues v = ReadMainSettings(ini);
    const TermOptions extra = ReadTermOptions(ini);
    if (!problem.empty()) dialogs_.ShowMessage(problem);

    // A rate that is not in the list would reach the port as no rate at all.
    const int baud = InRange(v.Baud, BaudRates.size());
    v.Baud = baud >= 0 ? baud : MainSettingsValues{}.Baud;
    v.DataBits = InRange(v.DataBits, DataBitEntries.size());
    v.StopBits = InRange(v.StopBits, StopBitEntries.size());
    // The port the user had, wherever it stands in today's list.
    const int port = port_.EntryOfStored(v.Port, extra.PortName, extra.PortDevice);
    show(v, extra, port);
    ApplyPlaces(v);
    forth_ = v.forth;
    port_.ChooseEntryWhileClosed(port);
    // From here on the windows hold what the file said: closing may write it back.
    read_ = true;
    if (onSettingsRead) onSettingsRead(ini);
    applied();
}

void MainSettingsFile::WriteSettings() {
    // Written from values never read, the file would lose the user's settings to the defaults.
    if (!read_) return;
    MainSettingsValues v;
    QLocale locale = QLocale::system();
    QDateTime now = QDateTime::currentDateTime();
    v.LastUpdate = FromQt(locale.toString(now.date(), QLocale::ShortFormat) + " " +
                          locale.toString(now.time(), QLocale::LongFormat));
    TermOptions options;
    collect(v, options);

    const QSize frame = FrameExtra(&term_, QSize(0, 0));
    v.Term = PlaceToWrite(&term_, frame);
    if (editor_) {
        v.Editor = PlaceToWrite(editor_, frame);
        v.showED = editor_->isVisible();
    }
    if (libMan_) {
        v.LibMan = PlaceToWrite(libMan_, frame);
        v.showLM = libMan_->isVisible();
    }
    if (libList_) {
        v.LibList = PlaceToWrite(libList_, frame);
        v.showLL = libList_->isVisible();
    }
    v.forth = forth_;

    // The file is rewritten whole and renamed into place, so a failure leaves the old one as it
    // was: nothing is half written.
    const std::string path = Path();
    try {
        IniFile ini = IniFile::LoadForUpdate(path);
        WriteMainSettings(ini, v);
        WriteTermOptions(ini, options);
        if (onSettingsWrite) onSettingsWrite(ini);
        ini.Save(path);
    } catch (const std::exception&) {
        dialogs_.ShowMessage("Cant update settings");
    }
}
