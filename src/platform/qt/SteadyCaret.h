#pragma once
#include <QAbstractEventDispatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QStyleHints>
#include <QTimerEvent>
#include <cstdint>
#include <functional>
#include <optional>

// A terminal's caret stays lit while output keeps coming and blinks again once it stops. Qt's
// caret blinks on a timer of its own whatever the pane does, and each blink is a repaint of the
// window between the pane's paced updates; a pane update moves the caret to the end and lights
// it anyway, so a blink that falls within half a flash of one is left out.
class SteadyCaret : public QObject {
public:
    SteadyCaret(QPlainTextEdit& pane, std::function<std::int64_t()> nowMs)
        : QObject(&pane), nowMs_(std::move(nowMs)) {
        // The caret's timer belongs to the pane's text control, an object of its own.
        for (QObject* child : pane.children())
            if (child->inherits("QWidgetTextControl")) child->installEventFilter(this);
    }

    // Output has just gone into the pane.
    void Shown() { shownAt_ = nowMs_(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Timer || !shownAt_) return false;
        const int halfFlash = QGuiApplication::styleHints()->cursorFlashTime() / 2;
        if (nowMs_() - *shownAt_ >= halfFlash) return false;
        // Only the blink: the control's other timers (a triple click's) go through.
        const int id = static_cast<QTimerEvent*>(event)->timerId();
        if (QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance())
            for (const QAbstractEventDispatcher::TimerInfo& t : dispatcher->registeredTimers(watched))
                if (t.timerId == id) return t.interval == halfFlash;
        return false;
    }

private:
    std::function<std::int64_t()> nowMs_;
    std::optional<std::int64_t> shownAt_;
};
