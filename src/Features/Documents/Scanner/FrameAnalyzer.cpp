/*
 * Turns camera frames into a steadied document outline on one worker thread. A submitted frame
 * claims the m_busy flag, passes the interval check, runs through the detector without the lock
 * and then through the smoother, and its outline is posted to the receiver. m_mutex guards the
 * mode, timestamp, smoother and handler that callers and worker share. A generation number, raised
 * at a mode change and captured with each frame, lets the worker recognise frames that belong to
 * the former mode.
 */
#include "Features/Documents/Scanner/FrameAnalyzer.h"

#include "Features/Documents/Scanner/DocumentRectangleDetector.h"

#include <QLineF>
#include <QMetaObject>

#include <algorithm>

namespace {

DocumentQuad blendedQuad(const DocumentQuad& target, const DocumentQuad& current, double share)
{
    // With a share of 0.28, a corner coordinate at 0.40 whose target is 0.50 moves to 0.50 * 0.28
    // + 0.40 * 0.72 = 0.428.
    const auto mix = [share](const QPointF& q, const QPointF& s) { return q * share + s * (1 - share); };
    return {mix(target.topLeft, current.topLeft), mix(target.topRight, current.topRight),
            mix(target.bottomRight, current.bottomRight), mix(target.bottomLeft, current.bottomLeft)};
}

} // namespace

double LiveQuadSmoother::maxCornerDistance(const DocumentQuad& a, const DocumentQuad& b)
{
    return std::max({QLineF(a.topLeft, b.topLeft).length(), QLineF(a.topRight, b.topRight).length(),
                     QLineF(a.bottomRight, b.bottomRight).length(), QLineF(a.bottomLeft, b.bottomLeft).length()});
}

void LiveQuadSmoother::reset()
{
    m_smoothed.reset();
    m_pending.reset();
    m_pendingCount = 0;
    m_lostFrameCount = 0;
}

std::optional<DocumentQuad> LiveQuadSmoother::feed(const std::optional<DocumentQuad>& detection)
{
    if (!detection) {
        ++m_lostFrameCount;
        // Misses one to four return the old outline and also leave a pending jump in place; the
        // fifth clears both.
        if (m_lostFrameCount > keptMisses || !m_smoothed) {
            m_smoothed.reset();
            m_pending.reset();
            m_pendingCount = 0;
        }
        return m_smoothed;
    }
    m_lostFrameCount = 0;
    const DocumentQuad& q = *detection;
    if (!m_smoothed) {
        m_smoothed = q;
        m_pending.reset();
        m_pendingCount = 0;
        return m_smoothed;
    }
    const double distance = maxCornerDistance(q, *m_smoothed);
    // A distance of 0.005 keeps the outline and 0.05 blends towards the detection. Both drop a
    // pending jump, because the sheet is evidently still near its old place.
    if (distance < jumpDistance) {
        m_pending.reset();
        m_pendingCount = 0;
        if (distance >= ignoredMove)
            m_smoothed = blendedQuad(q, *m_smoothed, followShare);
        return m_smoothed;
    }
    if (m_pending && maxCornerDistance(q, *m_pending) < jumpDistance) {
        ++m_pendingCount;
        // The candidate was stored with a count of 1, so the first detection close to it makes 2
        // and is taken whole, without blending.
        if (m_pendingCount > 1) {
            m_smoothed = q;
            m_pending.reset();
            m_pendingCount = 0;
        }
        return m_smoothed;
    }
    // A jump away from the former candidate replaces it and starts the count again, so scattered
    // false detections never confirm each other.
    m_pending = q;
    m_pendingCount = 1;
    return m_smoothed;
}

FrameAnalyzer::FrameAnalyzer(Detector detector) : m_detector(std::move(detector))
{
    if (!m_detector) {
        m_detector = [](const QImage& image, ScanMode mode) {
            return DocumentRectangleDetector::detect(image, liveMaxDimension,
                                                     DocumentRectangleDetector::defaultContrastLevels(),
                                                     ImageOrientation::up, mode);
        };
    }
    m_thread.setMaxThreadCount(1);
    m_thread.setExpiryTimeout(-1);
    m_arrival.start();
}

FrameAnalyzer::~FrameAnalyzer()
{
    {
        std::lock_guard lock(m_mutex);
        m_receiver = nullptr;
        m_handler = nullptr;
    }
    // The wait must come after the lock is released, since the worker takes m_mutex before it can
    // finish.
    m_thread.waitForDone();
}

void FrameAnalyzer::setResultHandler(QObject* receiver, ResultHandler handler)
{
    std::lock_guard lock(m_mutex);
    m_receiver = receiver;
    m_handler = std::move(handler);
}

void FrameAnalyzer::setScanMode(ScanMode mode)
{
    std::lock_guard lock(m_mutex);
    if (mode == m_mode)
        return;
    m_mode = mode;
    // Only the number changes here; the smoother is reset when the first frame of the new
    // generation is analysed.
    ++m_generation;
}

ScanMode FrameAnalyzer::scanMode() const
{
    std::lock_guard lock(m_mutex);
    return m_mode;
}

double FrameAnalyzer::aspect(const QSize& size)
{
    if (size.width() <= 0 || size.height() <= 0)
        return defaultAspect;
    return double(size.width()) / size.height();
}

bool FrameAnalyzer::submit(const QVideoFrame& frame)
{
    // The exchange tests and claims the slot in one step, so two callers cannot both queue a
    // frame.
    if (m_busy.exchange(true))
        return false;
    const qint64 microseconds = frame.startTime() >= 0 ? frame.startTime() : m_arrival.nsecsElapsed() / 1000;
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        // A frame the throttle would drop is dropped before its costly conversion.
        if (!(microseconds - m_lastTimestamp > minimumIntervalUs)) {
            // No run() follows a dropped frame, so the slot has to be released here. A gap of
            // exactly 100000 is dropped, 100001 passes.
            m_busy = false;
            return false;
        }
        generation = m_generation;
    }
    // The conversion (YUV, MJPEG…) runs on the analysis thread too.
    m_thread.start([this, frame, microseconds, generation] {
        QVideoFrame copy = frame;
        run(copy.isValid() ? copy.toImage() : QImage(), microseconds, generation);
    });
    return true;
}

bool FrameAnalyzer::submit(const QImage& image, qint64 microseconds)
{
    if (m_busy.exchange(true))
        return false;
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        generation = m_generation;
    }
    m_thread.start([this, image, microseconds, generation] { run(image, microseconds, generation); });
    return true;
}

void FrameAnalyzer::run(const QImage& image, qint64 microseconds, quint64 generation)
{
    // An empty outer optional means there is nothing to report; an empty inner one is delivered,
    // so that the receiver clears its outline.
    const std::optional<std::optional<DocumentQuad>> shown = analyseLocked(image, microseconds, generation);
    if (shown) {
        std::lock_guard lock(m_mutex);
        // The mode may have changed after analyseLocked released the lock, so the generation is
        // compared once more.
        if (m_receiver && m_handler && generation == m_generation) {
            const double frameAspect = aspect(image.size());
            QMetaObject::invokeMethod(
                m_receiver.data(),
                [receiver = m_receiver, handler = m_handler, quad = *shown, frameAspect] {
                    if (receiver)
                        handler(quad, frameAspect);
                },
                Qt::QueuedConnection);
        }
    }
    m_busy = false;
}

std::optional<std::optional<DocumentQuad>> FrameAnalyzer::analyse(const QImage& image, qint64 microseconds)
{
    quint64 generation = 0;
    {
        std::lock_guard lock(m_mutex);
        generation = m_generation;
    }
    return analyseLocked(image, microseconds, generation);
}

std::optional<std::optional<DocumentQuad>> FrameAnalyzer::analyseLocked(const QImage& image, qint64 microseconds,
                                                                        quint64 generation)
{
    ScanMode mode;
    {
        std::lock_guard lock(m_mutex);
        if (!(microseconds - m_lastTimestamp > minimumIntervalUs))
            return std::nullopt;
        m_lastTimestamp = microseconds;
        if (m_analysedGeneration != generation) {
            m_smoother.reset();
            m_analysedGeneration = generation;
        }
        mode = m_mode;
    }
    // The timestamp is already spent, but the smoother is not fed, so an empty picture does not
    // count as a miss.
    if (image.isNull())
        return std::nullopt;
    std::optional<DocumentQuad> detection;
    try {
        // The detector runs without the lock, so a mode change need not wait for it. If the mode
        // read above is newer than the generation, the comparison below discards the result.
        detection = m_detector(image, mode);
    } catch (const std::exception&) {
        // A frame the detector cannot read counts as a miss.
    }
    std::lock_guard lock(m_mutex);
    if (generation != m_generation)
        return std::nullopt;
    return m_smoother.feed(detection);
}

void FrameAnalyzer::waitForIdle()
{
    m_thread.waitForDone();
}
