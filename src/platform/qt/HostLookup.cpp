#include "platform/qt/HostLookup.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <thread>
#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netdb.h>
#include <sys/socket.h>
#endif

HostAddresses SystemResolve(const std::string& host) {
    HostAddresses out;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_ADDRCONFIG;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(host.c_str(), nullptr, &hints, &found);
    if (error != 0) {
        const bool unknown = error == EAI_NONAME || error == EAI_FAIL
#if defined(EAI_NODATA) && EAI_NODATA != EAI_NONAME
                             || error == EAI_NODATA
#endif
            ;
        // The words a connect to an unknown host has always been answered with.
        out.error = unknown ? "Host not found" : gai_strerror(error);
        return out;
    }
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        QHostAddress address(a->ai_addr);
        if (!address.isNull() &&
            std::find(out.addresses.begin(), out.addresses.end(), address) == out.addresses.end())
            out.addresses.push_back(address);
    }
    freeaddrinfo(found);
    if (out.addresses.empty()) out.error = "Host not found";
    return out;
}

std::shared_ptr<HostLookup> HostLookup::Start(const std::string& host, const Resolver& resolver,
                                              QObject* context, std::function<void()> ready) {
    auto lookup = std::make_shared<HostLookup>();
    lookup->context_ = context;
    lookup->ready_ = std::move(ready);
    // The thread holds the lookup, so what it writes outlives whoever dropped it.
    std::thread([lookup, host, resolver] {
        lookup->Finish(resolver ? resolver(host) : SystemResolve(host));
    }).detach();
    return lookup;
}

void HostLookup::Finish(HostAddresses result) {
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
    result_ = std::move(result);
    done_.notify_all();
    // Under the lock: Drop, on the context's thread, cannot pass between the test and the post.
    // A posted call to an object deleted meanwhile is discarded with it.
    if (context_ && ready_) QMetaObject::invokeMethod(context_, ready_, Qt::QueuedConnection);
}

bool HostLookup::WaitDone(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return done_.wait_for(lock, std::chrono::milliseconds(std::max(ms, 0)), [this] { return finished_; });
}

bool HostLookup::Done() {
    std::lock_guard<std::mutex> lock(mutex_);
    return finished_;
}

HostAddresses HostLookup::Result() {
    std::lock_guard<std::mutex> lock(mutex_);
    return result_;
}

void HostLookup::Drop() {
    std::lock_guard<std::mutex> lock(mutex_);
    context_ = nullptr;
    ready_ = nullptr;
}
