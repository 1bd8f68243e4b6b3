#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/ScanMode.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QThreadPool>
#include <QVideoFrame>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

// Keeps the live outline steady: small moves are ignored, moderate ones followed part of the way,
// a jump is taken only when a second detection confirms it, and a few misses keep the outline.
class LiveQuadSmoother {
public:
    // Moves below this (largest corner distance) leave the outline as it is.
    static constexpr double ignoredMove = 0.012;
    // Moves below this are followed by `followShare`; larger ones are jumps.
    static constexpr double jumpDistance = 0.09;
    static constexpr double followShare = 0.28;
    // Misses in a row that still keep the outline.
    static constexpr int keptMisses = 4;

    // One analysed frame's detection (none: a miss) to the outline to show.
    std::optional<DocumentQuad> feed(const std::optional<DocumentQuad>& detection);
    void reset();
    const std::optional<DocumentQuad>& shown() const { return m_smoothed; }

    // The largest distance between same-named corners.
    static double maxCornerDistance(const DocumentQuad& a, const DocumentQuad& b);

private:
    std::optional<DocumentQuad> m_smoothed;
    std::optional<DocumentQuad> m_pending;
    int m_pendingCount = 0;
    int m_lostFrameCount = 0;
};

// The live analysis of camera frames on a thread of its own: at most one frame per 0.1 s of the
// frames' own clock is analysed (a frame must come more than 0.1 s after the last analysed one),
// frames that arrive while one is analysed are dropped, the document detector looks for the
// outline in the current scan mode, and the smoothed outline goes with the frame's aspect (width ÷
// height) to the receiver by a queued call, only while the receiver exists. Frames are analysed as
// they come (a webcam's landscape picture is upright as mounted). A mode change starts the
// smoothing afresh, and a result of a frame analysed in the former mode is not delivered.
class FrameAnalyzer {
public:
    // Finds the outline in an upright frame picture.
    using Detector = std::function<std::optional<DocumentQuad>(const QImage&, ScanMode)>;
    using ResultHandler = std::function<void(const std::optional<DocumentQuad>& quad, double aspect)>;

    // Frames' clock in microseconds, so a gap of exactly 0.1 s is exactly that.
    static constexpr qint64 minimumIntervalUs = 100000;
    static constexpr double defaultAspect = 0.75;
    // The live outline only has to follow the sheet on screen: frames are analysed at most this
    // large, which keeps a frame within the 0.1 s between analysed frames on two cores (the photo
    // itself is detected at full detector size).
    static constexpr double liveMaxDimension = 960;

    // `detector` defaults to the document detector on the frame as it is (orientation up), at
    // most liveMaxDimension pixels.
    explicit FrameAnalyzer(Detector detector = {});
    // Waits for the frame being analysed; its result is not delivered.
    ~FrameAnalyzer();
    FrameAnalyzer(const FrameAnalyzer&) = delete;
    FrameAnalyzer& operator=(const FrameAnalyzer&) = delete;

    // Results go to `handler` on `receiver`'s thread while `receiver` exists.
    void setResultHandler(QObject* receiver, ResultHandler handler);
    void setScanMode(ScanMode mode);
    ScanMode scanMode() const;

    // A camera frame (any pixel format QVideoFrame converts). Returns false when it was dropped
    // at once because another frame is being analysed. Its start time is its clock; a frame
    // without one is timed by its arrival.
    bool submit(const QVideoFrame& frame);
    // A picture taken at `microseconds` of the frames' clock, the same way.
    bool submit(const QImage& image, qint64 microseconds);

    // The analysis itself, on the calling thread: none when the throttle drops the frame, else
    // the outline to show. For tests and benchmarks; not to be mixed with `submit`.
    std::optional<std::optional<DocumentQuad>> analyse(const QImage& image, qint64 microseconds);
    // Width ÷ height, or the default for a picture without size.
    static double aspect(const QSize& size);
    // Blocks until the frame being analysed is done (tests).
    void waitForIdle();

private:
    void run(const QImage& image, qint64 microseconds, quint64 generation);
    std::optional<std::optional<DocumentQuad>> analyseLocked(const QImage& image, qint64 microseconds,
                                                             quint64 generation);

    Detector m_detector;
    QThreadPool m_thread;
    std::atomic_bool m_busy{false};
    QElapsedTimer m_arrival;

    mutable std::mutex m_mutex; // guards what follows
    ScanMode m_mode = ScanMode::document;
    quint64 m_generation = 0;
    quint64 m_analysedGeneration = 0;
    qint64 m_lastTimestamp = 0;
    LiveQuadSmoother m_smoother;
    QPointer<QObject> m_receiver;
    ResultHandler m_handler;
};
