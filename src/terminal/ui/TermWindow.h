#pragma once
#include "platform/Clock.h"
#include "platform/Colour.h"
#include "platform/Services.h"
#include "terminal/LineStamper.h"
#include "terminal/MainSettings.h"
#include "terminal/PaneBatch.h"
#include "terminal/PortControl.h"
#include "terminal/SessionLogSwitch.h"
#include "terminal/TermOptions.h"
#include "terminal/TypedHistory.h"
#include "terminal/ui/MainSettingsFile.h"
#include "terminal/ui/SendRunner.h"
#include "terminal/ui/TermDialogs.h"
#include "terminal/ui/TermScreen.h"
#include "terminal/ui/TermTyping.h"

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QMainWindow>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class SteadyCaret;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QSplitter;
class QStatusBar;
class QToolBar;
class QToolButton;
class QWidget;

class TfrmTransfer;
class TAboutBox;
class TermFindBar;

// The program-wide state the terminal window works with; the program owns it.
struct TermShared {
    SendShared sends;                  // what every send works on
    const std::string& settingsFolder; // ends in a separator; where the three files live
    bool& FirstActivation;
    std::string SettingsPath(const std::string& name) const { return settingsFolder + name; }
};

// The other windows the terminal window shows; set once they exist (all seven are created
// before the event loop runs).
struct TermPeers {
    TfrmTransfer* transfer = nullptr;
    TAboutBox* about = nullptr;
    QWidget* libMan = nullptr;
    QWidget* libList = nullptr;
    QWidget* editor = nullptr;
};

// The main window: serial controls, terminal pane, message pane and the menus that open every
// other window. Closing it ends the program.
class TfrmTerm : public QMainWindow {
    Q_OBJECT
public:
    TfrmTerm(TermShared shared, Services& services);
    ~TfrmTerm() override;

    void SetPeers(const TermPeers& peers);

    // Message pane writers bound to rtMessages.
    RichPane& Messages() { return *messages_; }
    QtRichPane& MessagePane() { return *messages_; }

    std::string CurrentFileName() const;
    void SetCurrentFileName(const std::string& path);
    void SetLibraryGauge(std::int32_t count);

    // The sends of every window run here, on this window's port. Closing this window during a
    // send ends it at once; the window closes when it is over.
    SendRunner& Sends() { return *sends_; }
    // The second status panel: the state of the send now running or the last one.
    void ShowSendStatus(const std::string& text);

    // Handlers; public so that window tests can drive them as the toolkit would.
    void FormActivate();
    void FormResize();
    void SendTextFile1Click();
    void ReSendTextFile1Click();
    void CancelSend1Click();
    void ClearScrean1Click();
    void Settings1Click();
    void Font1Click();
    void BackgroundColourClick();
    void FontColourClick();
    void Echo1Click();
    void RefreshPors1Click();
    void Reset1Click();
    void DTRLow1Click();
    void Editor1Click();
    void LibraryList1Click();
    void LibraryManager1Click();
    void About1Click();
    void spdConnectClick();
    void cboPortChange();
    void cboBaudRateChange();
    void cboStopBitsChange();
    void cboDataBitsChange();
    void PortChange();
    void reSetAll();
    int PortNumberOfEntry(int index) const;

    // Terminal pane.
    void showText(const std::string& text);
    void ShowUnstamped(const std::string& text); // showText without the time prefixes
    // Puts what showText collected into the pane now: all of it, or about `most` characters
    // (a flooding board's backlog goes in pieces, so that keys and paints still get their turn).
    void FlushTerm(std::size_t most = 0);
    static constexpr std::size_t FlushChunk = 64 * 1024;
    // Sends the clipboard's text as typed (Ctrl+Shift+V, "Paste to board").
    void PasteToBoard();
    // The pane's context menu: the editing commands and "Paste to board". Caller owns it.
    QMenu* TermContextMenu(const QPoint& at);
    int CaretRow() const { return screen_->CaretRow(); } // the displayed row the pane's caret is on
    int TermRowCount() const { return screen_->RowCount(); }
    std::string TermRow(int index) const { return screen_->Row(index); }
    std::string TermText() const; // the pane's text as shown to it, line breaks as '\n'
    // Received text waits at most this long; the first piece after a quiet spell shows at once.
    static constexpr int TermFlushMs = 40;
    // While a send waits for the board's answers, the pane is brought up to date this often:
    // its repaint per answer would cost more than the whole send, and even a few repaints a
    // second cost more than the waiting itself.
    static constexpr int SendFlushMs = 300;
    int FlushSpellMs() const;
    std::unique_ptr<TickTimer> TermFlushTimer;
    std::unique_ptr<TickTimer> SendFlushTimer; // the same at the send's pace: fewer wake-ups
    bool FlushTimersRunning() const { return TermFlushTimer->Enabled() || SendFlushTimer->Enabled(); }
    // Received text waits to be put into the pane.
    bool TermWaiting() const { return termBatch_.Pending(); }

    // The main settings file, with the places of this window and the ones shown beside it.
    MainSettingsFile& Settings() { return *settings_; }

    // What the send-file dialog starts with; the settings file keeps both.
    int dlgOpenFilterIndex = 1;
    std::string dlgOpenInitialDir;

    // Sends CurrentFileName (Send Text File after the pick, and Re-Send).
    void SendTextFile();
    // Makes the file current and sends it as Send Text File does (a drop, the editor's Send file).
    void SendFile(const std::string& path);

    // The open dialog of Send Text File: the filter ("Name|pattern|..."), the 1-based entry
    // picked (updated) and the starting folder; the picked file's full path, or nothing.
    std::function<std::optional<std::string>(const std::string& filter, int& filterIndex,
                                             const std::string& folder)>
        pickSendFile;

    // The font and colour dialogs; tests put scripted answers in their place.
    std::function<bool(QFont&, QColor&)> pickFont;
    std::function<bool(QColor&)> pickColour;
    std::function<bool(QColor&)> pickFontColour;

    // Asked before the program ends (unsaved editor text); false keeps it running.
    std::function<bool()> mayClose;

    PortControl& Port() { return *port_; }
    ComPort& Com() { return port_->Com(); }

    // The session log, the pane's time prefixes and its scrollback.
    SessionLogSwitch& SessionLogging() { return *sessionLog_; }
    void LogSession1Click();                 // "Log session to file...": tick, with a file chooser
    void Timestamps1Click();                 // "Timestamps": the log's time prefix in the pane too
    void Scrollback1Click();                 // "Scrollback lines..."
    std::function<std::int64_t()> timeOfDay; // local time in ms since midnight
    // The log file chooser, preset with a name; the file picked, or nothing.
    std::function<std::optional<std::string>(const std::string& suggested)> pickLogFile;
    std::function<std::optional<int>(int current)> pickScrollback;
    TermOptions options; // as read at start, kept up to date for the next write

    // What the keyboard sends the board: keys, pastes, the history, the re-send mode.
    TermTyping& Typing() { return *typing_; }
    void Copy1Click();
    void Find1Click();
    void SendBreak1Click();
    TermFindBar* findBar = nullptr;

    // Controls, named as the program knows them.
    QToolBar* ToolBar1 = nullptr;
    QToolButton* spdConnect = nullptr;
    QComboBox* cboPort = nullptr;
    QComboBox* cboBaudRate = nullptr;
    QComboBox* cboStopBits = nullptr;
    QComboBox* cboDataBits = nullptr;
    QPlainTextEdit* mmoTerm = nullptr;
    QSplitter* Splitter1 = nullptr;
    QPlainTextEdit* rtMessages = nullptr;
    QWidget* pnlBot = nullptr;
    QPushButton* btnCancel = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lblMode = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QStatusBar* staBar1 = nullptr;
    QLabel* staPanels[3] = {nullptr, nullptr, nullptr};
    QWidget* staPanelsBox = nullptr;

    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuSettings = nullptr;
    QMenu* mnuSerial = nullptr;
    QMenu* mnuView = nullptr;
    QAction* actSendTextFile = nullptr;
    QAction* actReSendTextFile = nullptr;
    QAction* actCancelSend = nullptr;
    QAction* actClearScreen = nullptr;
    QAction* actTextTransfer = nullptr;
    QAction* actFont = nullptr;
    QAction* actBackground = nullptr;
    QAction* actFontColour = nullptr;
    QAction* actEcho = nullptr;
    QAction* actRefreshPorts = nullptr;
    QAction* actReset = nullptr;
    QAction* actDTRLow = nullptr;
    QAction* actDebug = nullptr;
    QAction* actSimpleMode = nullptr;
    QAction* actReconnect = nullptr; // "Reconnect automatically"
    QAction* actEditor = nullptr;
    QAction* actLibraryList = nullptr;
    QAction* actLibraryManager = nullptr;
    QAction* actAbout = nullptr;
    QAction* actCopy = nullptr;
    QAction* actFind = nullptr;
    QAction* actLogSession = nullptr;
    QAction* actTimestamps = nullptr;
    QAction* actScrollback = nullptr;
    QAction* actSendBreak = nullptr;
    QAction* actConnect = nullptr; // the connect button by keyboard (Ctrl+Shift+O)

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // What the send runner reports: the progress bar, Cancel and the status panel.
    void ShowSendProgress(const SendProgress& progress);
    // The pane, the send's progress and the messages, whichever waits for its pace.
    void ShowAllWaiting();
    QToolBar* ToolBar2 = nullptr;
    std::string DefaultLogPath() const; // logs/kelpoterm-YYYYMMDD-HHMMSS.log in the settings folder
    void BuildMenus();
    void BuildToolBars();
    void BuildPanes();
    void BuildBottom();
    void FormCreate();
    void LayOutStatusPanels();
    int SelectedIndex(const QComboBox* list) const;
    void ConnectButtonDown(bool down);
    void ShowConnecting(const std::string& port); // empty: no connection being made
    void ListEdited(QComboBox* list);
    void FocusTermAfterChoice();
    void SerialCommand(const std::function<void()>& command);
    LineChoice ShownLine() const;
    void WatchPort();                                       // the port object's reports
    static constexpr const char* LostPortBox = "port lost"; // the box that tells of a lost port
    // What the controls show of the main settings file.
    void ShowSettings(const MainSettingsValues& v, const TermOptions& o, int portEntry);
    void CollectSettings(MainSettingsValues& v, TermOptions& o) const;
    void BuildExtraActions();
    void LoadHistory();
    void SaveHistory() const;
    void SetScrollbackLines(int lines);

    TermShared bench_;
    Services& services_;
    TermPeers peers_;
    // The pane's colours as the settings file names them, so that a system colour stays one.
    ColourValue paneColour_ = Colours::WindowBackground;
    ColourValue paneFontColour_ = Colours::WindowText;
    std::unique_ptr<QtRichPane> messages_;
    std::unique_ptr<SessionLogSwitch> sessionLog_; // outlives the port and the sends that write to it
    std::unique_ptr<PortControl> port_;
    std::unique_ptr<SendRunner> sends_;
    std::unique_ptr<MainSettingsFile> settings_;
    PaneBatch termBatch_;
    std::unique_ptr<TermScreen> screen_;
    SteadyCaret* caret_ = nullptr; // owned by the pane
    std::unique_ptr<TermTyping> typing_;
    std::int64_t lastTermFlush_ = INT64_MIN / 2;
    QIcon connectIcon_;
    QComboBox* keyedList_ = nullptr; // the line-settings list last worked with the keyboard
    bool applyingText_ = false;      // the program, not the user, is moving the pane's caret
    LineStamper stamper_;
};

extern const char* const MakerAddress;
extern const char* const MakerSecondAddress;
