#pragma once
#include "transfer/SendContext.h"
#include "transfer/SendEngine.h"
#include "transfer/SendState.h"
#include "transfer/SessionCore.h"
#include "transfer/SessionTask.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

// A library load runs in the place of a send; what a send or another load is refused with then.
inline const char* const LoadRunningMessage = "A library load is running - wait for it or cancel it";

class ComPort;
class TransferSettings;
struct Library;

// What a send is started with: the program-wide pieces it uses, and the file its relative paths
// resolve against (fixed for the whole send).
struct SendEnvironment {
    Library& library;
    ComPort& com;
    const TransferSettings& transfer;
    ForthValues& forth;
    const WordTypeTable& wordTypes;
    Clock& clock;
    SendHost& host;
    std::string currentFile;
};

// One send and everything it works on: its lines and definition stack, the file it resolves
// against, its SID, what the board has answered, its deadlines. It is fed what happens outside
// (text received, the clock passing its deadline, Cancel, the end of the port or the window)
// and answers through the port and the host (bytes, messages, progress) until it has a result.
// Nothing in it waits: each input runs the send on until it waits again.
class SendSession {
public:
    // What the send does; nothing as its result means it did not start (the port was closed).
    using Job = std::function<Task<std::optional<SendResult>>(SendContext&, SessionCore&)>;

    // endsLoad: an error ends the load with the loading end string (the engine's sends; the
    // simple sender never sends it).
    SendSession(const SendEnvironment& env, Job job, bool endsLoad = true);
    SendSession(const SendSession&) = delete;
    SendSession& operator=(const SendSession&) = delete;
    ~SendSession();

    void Start();
    void TextReceived(const std::string& text) { core_.TextReceived(text); }
    void DeadlinePassed() { core_.DeadlinePassed(); }
    // Ends the send at its next step; a pause ends now, an answer is still waited for.
    void Cancel();
    // The window closes: the send ends now, without waiting for anything.
    void Close();
    // The port went away: nothing more can be answered.
    void PortClosed() { core_.Abandon(); }

    bool Finished() const { return root_ && root_->Done(); }
    // Once finished: how it ended (nothing when it did not start).
    const std::optional<SendResult>& Result() const { return result_; }
    std::optional<std::int64_t> NextDeadline() const { return core_.NextDeadline(); }

private:
    // Whatever the job throws ends the send as Failed, naming the line it was at.
    Task<std::optional<SendResult>> Guarded();

    class FixedFileHost : public SendHost {
    public:
        FixedFileHost(SendHost& host, std::string file) : host_(host), file_(std::move(file)) {}
        RichPane& Messages() override { return host_.Messages(); }
        std::string CurrentFileName() const override { return file_; }
        void SetLibraryGauge(std::int32_t count) override { host_.SetLibraryGauge(count); }
        void LibrariesChanged() override { host_.LibrariesChanged(); }
        bool DebugOn() const override { return host_.DebugOn(); }
        void FocusTerminal() override { host_.FocusTerminal(); }
        void LineSent(const SendState& send, std::int32_t line) override { host_.LineSent(send, line); }
        void FetchingWord(const std::string& word, std::int32_t depth) override {
            host_.FetchingWord(word, depth);
        }
        Interlude TakeInterlude() override { return host_.TakeInterlude(); }

    private:
        SendHost& host_;
        std::string file_;
    };

    SendControl control_;
    SendState state_;
    FixedFileHost host_;
    SessionCore core_;
    SendContext ctx_;
    Job job_;
    bool endsLoad_;
    std::optional<Task<std::optional<SendResult>>> root_;
    std::optional<SendResult> result_;
};
