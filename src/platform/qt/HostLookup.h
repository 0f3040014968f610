#pragma once
#include <QHostAddress>
#include <QObject>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// What a name lookup found: the host's addresses in the resolver's order, or why there are none.
struct HostAddresses {
    std::vector<QHostAddress> addresses;
    std::string error; // "Host not found", or the resolver's own text
};

// Asks the system's resolver, blocking; any thread.
HostAddresses SystemResolve(const std::string& host);
// How names are looked up (a test's resolver that never answers, say).
using Resolver = std::function<HostAddresses(const std::string& host)>;

// One name lookup on a thread of its own that nobody waits for. A resolver that gets no answer
// takes many seconds and cannot be interrupted; Qt's own lookups hold the program's end until
// they return, so an open that gave up on one would still keep the program from ending.
class HostLookup {
public:
    // `ready` runs on `context`'s thread, while its events run, once the lookup is done, unless
    // Drop came first.
    static std::shared_ptr<HostLookup> Start(const std::string& host, const Resolver& resolver,
                                             QObject* context, std::function<void()> ready);
    // Waits (without events) until the lookup is done, at most ms; whether it is.
    bool WaitDone(int ms);
    bool Done();
    HostAddresses Result(); // once Done
    // Nobody is told any more; the thread ends on its own when the resolver returns.
    void Drop();

private:
    void Finish(HostAddresses result);

    std::mutex mutex_;
    std::condition_variable done_;
    bool finished_ = false;
    HostAddresses result_;
    QObject* context_ = nullptr;
    std::function<void()> ready_;
};
