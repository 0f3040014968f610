#pragma once
#include "ByteQueue.h"
#include "ForthProcess.h"
#include "LineInput.h"
#include "Options.h"
#include "Pty.h"

#include <chrono>
#include <string>

// The board's behaviour on the master side of the pty: echo, one line at a time to the Forth,
// and the handshake the host's loader waits for. It answers on the line it was given, as a
// Forth prompt does: the echo of the line without its end, a blank, what the line printed (LF
// turned into CR LF), then ACK, or for a line the Forth refused its message, a blank, the
// failing word and ENQ; then CR LF. So "7 sq ." comes back as "7 sq . 49 " ACK CR LF and
// "foo" as "foo Undefined word foo" ENQ CR LF. It reads the host's bytes all the while, so none
// are lost while the Forth is busy; they are echoed and taken when the board gets to them, or
// handed to a running line's key and accept unechoed.
//
// It holds at most about BufferCapacity bytes each way. Past that it stops reading: the host's
// writes wait in the pty and the Forth's in its pipe, so a slow reader slows the Forth and
// nothing is dropped.
class Board {
public:
    static constexpr std::size_t LineCapacity = 16384;
    static constexpr std::size_t BufferCapacity = 65536;

    Board(const BoardOptions& options, Pty& pty, ForthProcess& forth, int recordFd);

    // Runs until a byte arrives on stopFd or stdin (stdinFd, -1 for none) ends.
    void Run(int stopFd, int stdinFd);
    // What a network host does with DTR and BREAK (NetworkHost's events).
    void WatchLines(int fd) { linesFd_ = fd; }

private:
    void ReadHost();
    void WriteHost();
    void TakeInput();
    void StartLine();
    bool HostByteWaiting();
    void ServeKey();
    void Interrupt(); // a ^C from the host
    void TakeLineEvents();
    void Reset();
    void Answer(const ForthReply& reply);
    // Moves gforth's output on while there is room, or all of it. False once gforth has closed it.
    bool ForwardOutput(bool all);
    bool TakeEvents(); // false once gforth has closed its control pipe
    void RestartForth();

    const BoardOptions& options_;
    Pty& pty_;
    ForthProcess& forth_;
    int recordFd_;
    int linesFd_ = -1;

    enum class Phase { Reading, Waiting, Interpreting } phase_ = Phase::Reading;
    LineInput input_{LineCapacity};
    ByteQueue fromHost_; // received, not yet taken by the prompt or a key
    ByteQueue toHost_;   // not yet accepted by the pty
    std::string echo_;
    std::string line_;
    bool keyWanted_ = false;
    std::chrono::steady_clock::time_point lineDue_;
    bool outputAfterCr_ = false;
    long linesAnswered_ = 0;
    bool silent_ = false;
};
