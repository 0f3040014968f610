#pragma once
#include "library/LibraryIndex.h"
#include "library/RememberedLoads.h"
#include "library/ui/LibraryPeers.h"
#include "platform/Dialogs.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <functional>
#include <optional>
#include <string>

class IniFile;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolBar;
class QToolButton;

struct SendState;

inline const char* const SendRunningMessage = "A send is running - cancel it first";
inline const char* const RememberedGoneMessage = "\rLibrary gone, no longer loaded at start: ";
inline const char* const RememberedUnreadableMessage = "\rLibrary unreadable, no longer loaded at start: ";
inline const char* const UnreadableSkippedMessage = "\rLibrary file unreadable, skipped: ";
inline const char* const LoadCancelledMessage = "\rLibrary load cancelled";
inline const char* const RememberedNotUnderstoodMessage = "\rLibrary setting not understood, passed over: ";
inline const char* const NotRememberedMessage =
    "\rLibrary not kept for the next start, its name holds a line break: ";

// frmLibList, "Current Library List": the loaded library files, one line each (the line's
// position is the file's number), and the commands that load files or empty the library.
// Closing hides it.
class TfrmLibList : public QMainWindow {
    Q_OBJECT
public:
    TfrmLibList(const Library& library, const SendState& send, Dialogs& dialogs, QWidget* parent = nullptr);

    void SetPeers(LibraryPeers peers) { peers_ = std::move(peers); }

    // Handlers; public so that window tests can drive them as the toolkit would.
    void btnExitClick();
    void btnFileClick();
    void btnDirClick();
    void ToolButton2Click(); // Remove Files
    // The pane shows LoadedLibraries as it is now.
    void ShowLibraries();
    // LoadedLibraries changed: the pane follows once the program is back in its event loop, at
    // most five times a second, so a folder of thousands of files does not update it once a
    // file; a hidden list follows when it is shown.
    void LibrariesChanged();

    // The open and folder dialogs: a path in the system's file-name encoding, or nothing on
    // Cancel. Tests put scripted answers in their place.
    std::function<std::optional<std::string>(const std::string& filter)> dlgOpen;
    std::function<std::optional<std::string>(const std::string& startFolder)> chooseFolder;

    // Loads the remembered files and folders again, at start, in steps (the window answers
    // meanwhile); relative entries are read beside the settings file in settingsFolder. One that
    // is gone, or a file that cannot be read, is named in the message pane and forgotten; an
    // unreadable file of a folder is named and passed over. Entries of the settings that were
    // not understood (passedOver) are named too.
    void Restore(const std::vector<RememberedLoad>& loads, const std::string& settingsFolder,
                 const std::vector<std::string>& passedOver = {});
    // The Mask field's text, kept in the main settings ([Library] Mask) for the next start.
    void ReadSettings(const IniFile& ini);
    void WriteSettings(IniFile& ini) const;

    // What the add buttons loaded since the last "Remove Files", for the next start.
    std::vector<RememberedLoad> Remembered;

    std::string LastLibDir; // the last directory directive built
    std::string LastFolder; // where the folder chooser starts once a folder was chosen

    QToolBar* ToolBar1 = nullptr;
    QToolButton* btnExit = nullptr;
    QToolButton* btnFile = nullptr;
    QToolButton* btnDir = nullptr;
    QToolButton* ToolButton2 = nullptr;
    QLabel* lblMask = nullptr;
    QLineEdit* txtMask = nullptr;
    QPlainTextEdit* rtLibNames = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Runs a load, then refreshes the manager even when the load stopped on an error, so
    // that the files it did load can be browsed.
    void Load(const std::function<void(SendContext&)>& load);
    // A button's load (a file, or a folder in steps) in the place of a send, or between two of
    // its lines; then, the list and the manager follow at its end.
    void LoadInSteps(bool folder, const std::string& text, std::function<void()> then);
    // A load in steps runs: the user is told, and true.
    bool RefusedWhileLoading();
    // Remembers a button's load for the next start, or tells the user why it cannot.
    void RememberLoad(RememberedLoad load);

    const Library& library_;
    const SendState& send_;
    std::string settingsFolder_; // where relative remembered entries are read
    std::size_t shownCount_ = 0; // LoadedLibraries lines in the pane
    std::string shownLast_;      // the last of them
    bool showPending_ = false;
    bool showWhenShown_ = false;
    static constexpr qint64 ShowEveryMs = 200;
    QElapsedTimer shownAt_;
    Dialogs& dialogs_;
    LibraryPeers peers_;
};
