#pragma once
#include <QEvent>
#include <QLayout>
#include <QWidget>
#include <algorithm>

// A box that fills `host` and keeps the layout changes of what is inside it from reaching the
// window. A child shown, hidden or given a new text asks its parent's layout to run again and
// that one its parent's, up to the window's, which lays out every pane and bar of it; in here the
// request stops at the box, since `host` has no layout of its own. The box is as wide as its own
// layout needs when `host` is narrower: what does not fit runs past `host`'s edge.
class LayoutFence : public QWidget {
public:
    explicit LayoutFence(QWidget* host) : QWidget(host), host_(host) {
        host->installEventFilter(this);
        Fit();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == host_ && event->type() == QEvent::Resize) Fit();
        return false;
    }

    bool event(QEvent* event) override {
        // A change inside may need more room than the box has.
        if (event->type() == QEvent::LayoutRequest) {
            const bool done = QWidget::event(event);
            Fit();
            return done;
        }
        return QWidget::event(event);
    }

private:
    void Fit() {
        const int least = layout() ? layout()->minimumSize().width() : 0;
        const QRect room(0, 0, std::max(host_->width(), least), host_->height());
        if (geometry() != room) setGeometry(room);
    }

    QWidget* host_;
};
