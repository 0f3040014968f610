/*
 * Runs one send or load at a time through the driver and paces what the windows show of it. Start
 * is the way in for both; StartLoad wraps it with loading_ set, and a load asked for during a send
 * can wait in interludes_ until the send takes it or finishes. Messages, progress and the library
 * gauge arrive far more often than they need showing, so the Pace methods either show them at once
 * or leave them to a timer. The finishing callback in Start shows what is left, then deals with a
 * pending close and the loads still waiting.
 */
#include "terminal/ui/SendRunner.h"
#include "platform/MessageLog.h"
#include "transfer/TextFileSend.h"

#include <stdexcept>
#include <utility>

SendRunner::SendRunner(SendShared shared, Clock& clock, Dialogs& dialogs, ComPort& com, QtRichPane& messages,
                       SendDisplay display)
    : shared_(shared), clock_(clock), dialogs_(dialogs), com_(com), messages_(messages),
      display_(std::move(display)), driver_(std::make_unique<SessionDriver>(clock, com)) {
    // An enabled timer also serves as the mark that something waits to be shown: the Pace methods
    // switch it on, and the method that does the showing switches it off.
    progressTimer_ = clock_.CreateTimer(ProgressShowMs);
    progressTimer_->OnTick([this] { display_.showAllWaiting(); });
    messagesTimer_ = clock_.CreateTimer(ProgressShowMs);
    messagesTimer_->OnTick([this] { display_.showAllWaiting(); });
}

SendRunner::~SendRunner() = default;

const TransferSettings& SendRunner::Transfer() const {
    if (!transfer_) throw std::logic_error("The transfer settings window does not exist yet");
    return *transfer_;
}

SendContext SendRunner::Context() {
    return SendContext{shared_.send,      shared_.library, com_,   Transfer(), shared_.forth,
                       shared_.wordTypes, shared_.flags,   clock_, *this};
}

// Returns false when refused because something is running, and done is then not called. The
// settings are fetched first, so a missing transfer window throws before the shared state or the
// pane is touched.
bool SendRunner::Start(SendSession::Job job, SessionDriver::Finished done, bool endsLoad) {
    const TransferSettings& transfer = Transfer();
    if (driver_->Running()) {
        dialogs_.ShowMessage(loading_ ? LoadRunningMessage : "A send is already running");
        return false;
    }
    // The state of the last send must not stand for this one.
    display_.showStatus({});
    // From here the pane holds its messages and PaceMessages decides when they appear, until
    // Release in the finishing callback.
    messages_.Hold([this] { PaceMessages(); });
    SendEnvironment env{shared_.library,   com_,   transfer, shared_.forth,
                        shared_.wordTypes, clock_, *this,    CurrentFileName()};
    shared_.send.Running = true;
    driver_->Run(std::make_unique<SendSession>(env, std::move(job), endsLoad),
                 [this, done = std::move(done)](const std::optional<SendResult>& result) {
                     // Running goes down first, so a gauge count set from done is shown directly
                     // instead of waiting for a tick. An empty result still reaches done but logs
                     // no failure.
                     shared_.send.Running = false;
                     ShowGauge();
                     if (done) done(result);
                     if (result)
                         if (std::optional<std::string> where = WhereItFailed(*result))
                             MessageLog("\r" + *where, Styles::None, Colours::Red, Messages());
                     messagesTimer_->SetEnabled(false);
                     messages_.Release();
                     CloseIfPending();
                     StartInterludeLeft();
                 });
    return true;
}

// Only a plain send lets a load wait; during another load the call goes on to StartLoad and is
// refused there. True can therefore mean queued, not yet started.
bool SendRunner::StartLoadBetweenLines(SendSession::Job job, SessionDriver::Finished done) {
    if (!driver_->Running() || loading_) return StartLoad(std::move(job), std::move(done));
    interludes_.push_back({std::move(job), std::move(done)});
    return true;
}

namespace {

// The job and done are taken by value so that they live in the coroutine's own frame while it is
// suspended; ctx and io are references and must outlive the task. The result goes to done alone,
// not through the finishing callback in Start.
Task<void> RunWaitingLoad(SendSession::Job job, SessionDriver::Finished done, SendContext& ctx,
                          SessionCore& io) {
    const std::optional<SendResult> result = co_await job(ctx, io);
    if (done) done(result);
}

} // namespace

std::optional<SendRunner::WaitingLoad> SendRunner::PopInterlude() {
    if (interludes_.empty()) return std::nullopt;
    WaitingLoad next = std::move(interludes_.front());
    interludes_.pop_front();
    return next;
}

Interlude SendRunner::TakeInterlude() {
    std::optional<WaitingLoad> next = PopInterlude();
    if (!next) return {};
    // The captures are const here, so the call copies them into the coroutine, which then needs
    // nothing from this lambda after it has started.
    return [job = std::move(next->job), done = std::move(next->done)](SendContext& ctx, SessionCore& io) {
        return RunWaitingLoad(job, done, ctx, io);
    };
}

void SendRunner::StartInterludeLeft() {
    if (closePending_) {
        interludes_.clear();
        return;
    }
    // Checked before the pop, since a load taken from the queue and then refused would be lost.
    // One load is started at a time: with two waiting, the finish of the first comes back here for
    // the second.
    if (driver_->Running()) return;
    if (std::optional<WaitingLoad> next = PopInterlude())
        StartLoad(std::move(next->job), std::move(next->done));
}

bool SendRunner::StartLoad(SendSession::Job job, SessionDriver::Finished done) {
    // Refused before loading_ is touched: setting it first would make a refusal during a plain
    // send speak of a load, and resetting it afterwards would clear the flag of a load still
    // running.
    if (driver_->Running()) return Start(std::move(job), std::move(done), false); // refused, told
    loading_ = true;
    const bool started = Start(
        std::move(job),
        [this, done = std::move(done)](const std::optional<SendResult>& result) {
            loading_ = false;
            // The last send's progress waits on no tick of the load; what the load logged is
            // in the pane before done may show a box.
            progressTimer_->SetEnabled(false);
            ShowMessagesNow();
            if (done) done(result);
        },
        false);
    if (!started) loading_ = false;
    return started;
}

bool SendRunner::SendTextFile(bool simple) {
    return Start(
        [this, simple](SendContext& ctx, SessionCore& io) {
            TextFileDisplay display{[this] { messages_.Clear(); }, [this] { PaceProgress(); }};
            return ::SendTextFile(ctx, io, simple, progress_, std::move(display));
        },
        {}, !simple);
}

bool SendRunner::CloseDuringSend() {
    if (!driver_->Running()) return false;
    // The flag goes up before Close, so that a finish which Close brings about at once still finds
    // it. False tells the caller that nothing is running and no close was put off.
    closePending_ = true;
    driver_->Close();
    return true;
}

void SendRunner::CloseIfPending() {
    if (!closePending_ || driver_->Running()) return;
    closePending_ = false;
    display_.closeNow();
}

void SendRunner::PaceMessages() {
    // A message that comes a full interval after the last showing appears at once; an earlier one
    // waits for the tick, unless MostMessagesHeld are already waiting.
    if (clock_.NowMs() - lastMessagesShown_ >= ProgressShowMs || messages_.HeldCount() >= MostMessagesHeld)
        ShowMessagesNow();
    else
        messagesTimer_->SetEnabled(true);
}

void SendRunner::ShowMessagesNow() {
    messagesTimer_->SetEnabled(false);
    lastMessagesShown_ = clock_.NowMs();
    messages_.Flush();
}

// The pane, the progress and the messages each wait for their own tick; whichever comes first
// takes the others along.
void SendRunner::ShowWaiting() {
    if (progressTimer_->Enabled()) ShowProgress();
    if (messagesTimer_->Enabled()) ShowMessagesNow();
}

void SendRunner::PaceProgress() {
    // Only a running send or load is slowed down, so the state after the last line is shown
    // without delay.
    if ((progress_.Running() || loading_) && clock_.NowMs() - lastProgressShown_ < ProgressShowMs) {
        progressTimer_->SetEnabled(true); // the newest state then
        return;
    }
    ShowProgress();
}

void SendRunner::ShowProgress() {
    progressTimer_->SetEnabled(false);
    lastProgressShown_ = clock_.NowMs();
    ShowGauge();
    // A load has no file being sent; the bar and the status keep what they show.
    if (!loading_) display_.showProgress(progress_);
}

void SendRunner::SetLibraryGauge(std::int32_t count) {
    // Only the newest count is kept: 5, 6 and 7 arriving within one interval are shown as 7.
    gaugeWaiting_ = count;
    if (shared_.send.Running)
        PaceProgress();
    else
        ShowGauge();
}

void SendRunner::ShowGauge() {
    // Emptying the value as it is shown keeps a later call from showing the same count again.
    if (gaugeWaiting_) display_.libraryGauge(*std::exchange(gaugeWaiting_, std::nullopt));
}

void SendRunner::LibrariesChanged() {
    if (onLibrariesChanged) onLibrariesChanged();
}

void SendRunner::LineSent(const SendState& send, std::int32_t line) {
    ProgressLineSent(progress_, send, line);
    PaceProgress();
}

void SendRunner::FetchingWord(const std::string& word, std::int32_t depth) {
    // The depth passed in counts from 0 and the progress counts from 1, so a word at depth 0 is
    // recorded with 1.
    progress_.Fetching(word, depth + 1);
    PaceProgress();
}
