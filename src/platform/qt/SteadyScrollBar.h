#pragma once
#include <QMetaObject>
#include <QPaintEvent>
#include <QRect>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>

// A pane that grows by a few lines at each update changes its scroll bar's range every time,
// and a scroll bar repaints whole on any change of range, value or page step, though the slider
// of a long text keeps its size and place to the pixel (and a short pane's page step may go
// back and forth as lines are added, with nothing to scroll). Its styles fill the groove span by span, which
// Qt spreads over a thread pool, so each such repaint wakes several threads for nothing. This bar repaints on
// those changes only when what it draws differs from what it last painted.
class SteadyScrollBar : public QScrollBar {
public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr)
        : QScrollBar(orientation, parent) {
        // Painted whole on its own background: a repaint of the bar paints nothing under it.
        setAutoFillBackground(true);
    }

protected:
    void sliderChange(SliderChange change) override {
        if ((change != SliderRangeChange && change != SliderValueChange && change != SliderStepsChange) ||
            style()->styleHint(QStyle::SH_ScrollBar_Transient, nullptr, this)) {
            QScrollBar::sliderChange(change);
            return;
        }
        // A pane sets the range, then the value: in between the slider stands off the end it is
        // going back to. What counts is where they come to rest, before the window repaints
        // (its repaint is posted at a lower priority than this).
        if (checkPosted_) return;
        checkPosted_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                checkPosted_ = false;
                if (Drawn() != painted_) update();
            },
            Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* event) override {
        painted_ = Drawn();
        QScrollBar::paintEvent(event);
    }

private:
    // What a style's picture of the bar depends on besides its size and state: where the slider
    // is, and whether the value stands at an end (the arrow there may be drawn disabled).
    struct Look {
        QRect slider;
        bool atMinimum = false, atMaximum = false;
        bool operator==(const Look&) const = default;
    };
    Look Drawn() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum()};
    }
    Look painted_; // a slider of no size until the first paint: any change repaints till then
    bool checkPosted_ = false;
};
