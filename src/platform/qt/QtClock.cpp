/*
 * Keeps time with Qt: ticks come from the event loop, sleeps block the calling thread, and
 * readings count from the first one.
 */
#include "platform/qt/QtClock.h"

#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {

class QtTickTimer : public TickTimer {
public:
    explicit QtTickTimer(int intervalMs) {
        timer_.setInterval(intervalMs);
        timer_.setTimerType(intervalMs < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
        QObject::connect(&timer_, &QTimer::timeout, [this] { Fire(); });
    }
    void SetEnabled(bool on) override {
        // Starting a running timer would begin its interval anew, so a repeated enable leaves the
        // pending tick alone.
        if (on && !timer_.isActive()) timer_.start();
        if (!on) timer_.stop();
    }
    bool Enabled() const override { return timer_.isActive(); }
    void Restart(int intervalMs) override {
        timer_.setTimerType(intervalMs < 100 ? Qt::PreciseTimer : Qt::CoarseTimer);
        // Starts a stopped timer too, with a full interval ahead.
        timer_.start(intervalMs);
    }

private:
    QTimer timer_;
};

QElapsedTimer& Epoch() {
    static QElapsedTimer t = [] {
        QElapsedTimer e;
        e.start();
        return e;
    }();
    return t;
}

} // namespace

std::unique_ptr<TickTimer> QtClock::CreateTimer(int intervalMs) {
    return std::make_unique<QtTickTimer>(intervalMs);
}

void QtClock::SleepMs(int ms) {
    // A negative wait would become a huge unsigned one.
    if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

std::int64_t QtClock::NowMs() const {
    return Epoch().elapsed();
}
