#pragma once
#include "forth/ForthValues.h"
#include "forth/WordTypes.h"
#include "library/LibraryIndex.h"
#include "platform/Clock.h"
#include "platform/Dialogs.h"
#include "platform/qt/QtRichPane.h"
#include "transfer/SendContext.h"
#include "transfer/SendControl.h"
#include "transfer/SendProgress.h"
#include "transfer/SendState.h"
#include "transfer/SessionDriver.h"

#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ComPort;
class TransferSettings;

// The program-wide pieces every send works on.
struct SendShared {
    Library& library;
    ForthValues& forth;
    const WordTypeTable& wordTypes;
    SendControl& flags;
    SendState& send; // library loads outside a send work on it; Running while a send runs
};

// What the runner shows and asks in the terminal window.
struct SendDisplay {
    std::function<std::string()> currentFile; // what relative paths resolve against
    std::function<bool()> debugOn;            // the "&Debug" tick
    std::function<void(std::int32_t)> libraryGauge;
    std::function<void()> focusTerminal;
    // The send's progress bar, Cancel and the status panels; the status alone.
    std::function<void(const SendProgress&)> showProgress;
    std::function<void(const std::string&)> showStatus;
    // A tick of the pacing is due: the window brings what waits up to date at once (the
    // terminal pane, then ShowWaiting), so that it lays out and repaints once for all.
    std::function<void()> showAllWaiting;
    // The window was closed during the send, which is over now: close it (after the send's
    // last step has returned to the event loop).
    std::function<void()> closeNow;
};

// Runs the program's sends on the terminal's port, one at a time (the terminal window's, the
// library manager's, the editor's), as the send's host: it keeps the progress of the file being
// sent and paces what the window shows of it and of the messages, and it ends a send the window
// is closed during.
class SendRunner : public SendHost {
public:
    SendRunner(SendShared shared, Clock& clock, Dialogs& dialogs, ComPort& com, QtRichPane& messages,
               SendDisplay display);
    ~SendRunner() override;

    // The transfer settings; every send needs them (the window exists after the runner).
    void SetTransfer(const TransferSettings* transfer) { transfer_ = transfer; }

    // Starts one send on the event loop and returns. A send started while one runs is refused
    // with "A send is already running" and changes nothing; false then. done runs when it is
    // over; a failure is told in the message pane as "path:line: reason".
    bool Start(SendSession::Job job, SessionDriver::Finished done = {}, bool endsLoad = true);
    // A library load in steps, in the place of a send: while it runs, sends are refused with
    // LoadRunningMessage. done runs when it is over.
    bool StartLoad(SendSession::Job job, SessionDriver::Finished done);
    bool Loading() const { return loading_; }
    // The same load while a send runs: the send does it in its steps between two of its lines and
    // waits for it, so that its next line finds what it loaded; one the send ends before taking
    // runs as a load of its own once the send is over. Without a send, StartLoad.
    bool StartLoadBetweenLines(SendSession::Job job, SessionDriver::Finished done);
    // Send Text File of the current file: the engine's send, or the simple sender's.
    bool SendTextFile(bool simple);
    bool Running() const { return driver_->Running(); }
    void Cancel() { driver_->Cancel(); }
    void PortClosed() { driver_->PortClosed(); }
    // The window is being closed: true when a send ran, which ends now without waiting for the
    // board; the window is closed again once it is over.
    bool CloseDuringSend();

    // The context library loads outside a send work on.
    SendContext Context();

    // The file being sent, as the progress bar and status panel 1 show it.
    SendProgress& Progress() { return progress_; }
    void ShowProgress(); // at once
    // During a send, the bar and the status panel follow at this pace: each change lays out and
    // repaints the window, which at a fast board's rate costs more than the send itself. The
    // state at the end is shown at once.
    static constexpr int ProgressShowMs = 300;
    // A folder load logs thousands of messages between two ticks; putting them all in at once
    // would stop the window for longer than the load's own steps do. Each takes a microsecond
    // or two to put in (the pane lays out only the lines it shows), and each time they go in the
    // pane repaints, so they go in this many at a time.
    static constexpr std::size_t MostMessagesHeld = 10000;
    // The progress and the messages, each when its pacing waits to show it.
    void ShowWaiting();

    // SendHost.
    RichPane& Messages() override { return messages_; }
    std::string CurrentFileName() const override { return display_.currentFile(); }
    bool DebugOn() const override { return display_.debugOn(); }
    // During a send the gauge follows at the progress's pace: each step of it repaints the bar
    // at once, and a folder load steps it for every file.
    void SetLibraryGauge(std::int32_t count) override;
    void FocusTerminal() override { display_.focusTerminal(); }
    void LibrariesChanged() override;
    void LineSent(const SendState& send, std::int32_t line) override;
    void FetchingWord(const std::string& word, std::int32_t depth) override;
    Interlude TakeInterlude() override;
    std::function<void()> onLibrariesChanged; // the library list window's refresh, once it exists

private:
    void PaceProgress();
    // The message pane the same way: a fetch's messages would each lay out and repaint it.
    void PaceMessages();
    void ShowMessagesNow();
    void ShowGauge();
    void CloseIfPending();
    // An interlude the send ended without taking, as a load of its own.
    void StartInterludeLeft();
    const TransferSettings& Transfer() const;

    SendShared shared_;
    Clock& clock_;
    Dialogs& dialogs_;
    ComPort& com_;
    QtRichPane& messages_;
    SendDisplay display_;
    const TransferSettings* transfer_ = nullptr;
    std::unique_ptr<SessionDriver> driver_;
    SendProgress progress_;
    std::unique_ptr<TickTimer> progressTimer_;
    std::unique_ptr<TickTimer> messagesTimer_;
    std::int64_t lastProgressShown_ = INT64_MIN / 2;
    std::int64_t lastMessagesShown_ = INT64_MIN / 2;
    std::optional<std::int32_t> gaugeWaiting_;
    bool closePending_ = false; // closed during a send: close once it has unwound
    bool loading_ = false;      // the session running is a library load, not a send
    struct WaitingLoad {
        SendSession::Job job;
        SessionDriver::Finished done;
    };
    std::deque<WaitingLoad> interludes_;       // loads waiting for the send's next step
    std::optional<WaitingLoad> PopInterlude(); // the first of them, taken off
};
