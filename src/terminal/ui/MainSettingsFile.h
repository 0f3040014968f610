#pragma once
#include "forth/ForthValues.h"
#include "terminal/MainSettings.h"
#include "terminal/TermOptions.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class Dialogs;
class IniFile;
class PortControl;
class QWidget;

// The main settings file as the program applies and writes it: read once, as soon as every
// window exists (or at the first activation, whichever comes first), and written at closing
// only when it was read. It places the terminal window and the three windows shown beside it,
// keeps the line-settings entries in their lists and the port by what it is, and leaves to
// the terminal window what its controls show.
class MainSettingsFile : public QObject {
public:
    // folder: the settings folder (ends in a separator), read at each use.
    MainSettingsFile(const std::string& folder, bool& firstActivation, ForthValues& forth, Dialogs& dialogs,
                     PortControl& port, QWidget& term);

    // The windows whose places and visibility the file keeps beside the terminal window's.
    void SetPeers(QWidget* editor, QWidget* libMan, QWidget* libList);

    void ApplyOnce();
    void getSettings();
    void WriteSettings();
    // From the first read on, the file holds what the windows show: closing may write it back.
    bool WasRead() const { return read_; }

    // A window's frame may have become known (it was moved, resized or shown).
    void FrameMaybeKnown(QWidget* window);

    // The screens' available areas, the primary first, that stored places are kept on.
    std::function<std::vector<WindowPlace>()> availableScreens;
    // Windows are framed only after they are mapped (an X11 window manager), so their frames
    // are unknown when they are placed.
    bool framesLate = false;
    // The frame round a window, none while unknown; the window's own measure unless set.
    std::function<QSize(const QWidget*)> frameOf;

    // The terminal window's side: shows what was read (the port entry is the list entry the
    // stored port stands for today), and tells what it shows for writing.
    std::function<void(const MainSettingsValues&, const TermOptions&, int portEntry)> show;
    std::function<void(MainSettingsValues&, TermOptions&)> collect;
    // Everything is read and shown: the port gets the line settings.
    std::function<void()> applied;
    // Settings other windows keep in the file: given the file once it has been read and
    // applied, and before it is written back.
    std::function<void(const IniFile&)> onSettingsRead;
    std::function<void(IniFile&)> onSettingsWrite;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ApplyPlaces(const MainSettingsValues& v);
    QSize FrameExtra(const QWidget* w, QSize fallback) const;
    // Gives the window the place; the geometry it has afterwards.
    QRect ApplyPlace(QWidget* w, const WindowPlace& place, QSize frame) const;
    WindowPlace PlaceOf(const QWidget* w, QSize frame) const;
    WindowPlace PlaceToWrite(QWidget* window, QSize frame) const;

    std::string Path() const;

    const std::string& folder_;
    bool& firstActivation_;
    ForthValues& forth_;
    Dialogs& dialogs_;
    PortControl& port_;
    QWidget& term_;
    QWidget* editor_ = nullptr;
    QWidget* libMan_ = nullptr;
    QWidget* libList_ = nullptr;
    bool read_ = false;
    struct AwaitingFrame {
        QPointer<QWidget> window;
        WindowPlace place;
        QRect put; // the window's geometry as placed
        // What the program asked for since (a layout that needed more room, a command).
        std::optional<QSize> askedSize;
        std::optional<QPoint> askedPos;
    };
    std::vector<AwaitingFrame> placesAwaitFrame_;
};

std::vector<WindowPlace> DefaultAvailableScreens();
