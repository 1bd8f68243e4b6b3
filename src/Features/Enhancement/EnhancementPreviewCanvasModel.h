#pragma once

#include <QObject>
#include <QSizeF>

#include <functional>
#include <optional>

// Zoom, pan and the two compare flags of the enhancement preview, driven by the canvas's
// gestures and its compare badge. The picture itself is the screen's; nothing here renders.
// Lives on the GUI thread; every change ends with changed().
class EnhancementPreviewCanvasModel : public QObject {
    Q_OBJECT
public:
    static constexpr double minimumZoom = 1.0;
    static constexpr double maximumZoom = 4.0;
    // At or below this the picture counts as fitted: no pan, the press compares, no chip.
    static constexpr double zoomDeadZone = 1.05;
    static constexpr double doubleTapThreshold = 1.2;
    static constexpr double doubleTapZoom = 2.2;
    static constexpr double panMinimumDistance = 10;
    static constexpr int pressMinimumMilliseconds = 80;
    static constexpr double pressMaximumDistance = 30;
    // A badge touch shorter than this is a tap (locks or unlocks); longer is a hold.
    static constexpr int badgeTapMilliseconds = 250;

    struct State {
        double zoomScale = 1;
        QSizeF panOffset{0, 0};
        QSizeF lastPanOffset{0, 0};
        bool isPressingToCompare = false;
        bool isCompareLocked = false;
        std::optional<qint64> badgeTouchStartTime; // milliseconds of the clock
    };

    // `clock` gives milliseconds (monotonic); tests pass their own.
    explicit EnhancementPreviewCanvasModel(std::function<qint64()> clock = {}, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    bool isZoomed() const { return m_state.zoomScale > zoomDeadZone; }
    bool isComparing() const { return m_state.isPressingToCompare || m_state.isCompareLocked; }
    // The reset chip's percentage, truncated toward zero.
    int zoomPercent() const;

    // A pinch whose own factor (1 at its start) replaces the zoom, clamped to 1…4; ending
    // inside the dead zone snaps back to 1 with no pan.
    void pinchChanged(double magnification);
    void pinchEnded();
    // Drags move the zoomed picture from where the last drag left it.
    void panChanged(const QSizeF& translation);
    void panEnded();
    void doubleTap();
    // The canvas press's pressing callback; ignored while zoomed.
    void canvasPressChanged(bool pressing);
    void badgeTouchBegan();
    void badgeTouchEnded();
    void resetZoom();
    // Both flags off: a preset or auto-enhance shows the adjusted picture again.
    void clearCompare();
    // A new photo: fitted, no pan, not comparing.
    void reset();

signals:
    void changed();

private:
    void setPressing(bool pressing);

    std::function<qint64()> m_clock;
    State m_state;
};
