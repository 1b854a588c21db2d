#pragma once

#include <QRect>
#include <QScrollBar>

namespace kivo {

// A scroll bar that repaints only when what it shows changes. The monitor
// sets its range at every read tick that brings data, and a plain scroll
// bar repaints at each, with the window and the pane's frame behind it;
// once the handle has shrunk to its least length at the bottom, as it does
// while the view follows the data, none of those repaints changes a pixel.
class SteadyScrollBar : public QScrollBar {
    Q_OBJECT
public:
    explicit SteadyScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Repaints of its own (for tests).
    int paints() const { return _paints; }

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent* event) override;

private:
    // What a paint draws from the range and the value: where the handle is,
    // and whether the bar is at either end (a style may dim its arrows there).
    struct Look {
        QRect handle;
        bool at_start = false;
        bool at_end = false;
        bool operator==(const Look&) const = default;
    };
    Look _look() const;

    Look _painted;
    bool _painted_once = false;
    bool _check_pending = false;
    int _paints = 0;
};

} // namespace kivo
