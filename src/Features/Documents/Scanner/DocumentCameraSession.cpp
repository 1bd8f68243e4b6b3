/*
 * Joins a camera, a frame analyser and one state record that others read. Frames pass from the
 * camera's video sink straight into the analyser; its outlines come back through a handler that
 * stores them while the record says running. Camera signals and the public calls update the same
 * record and then emit stateChanged(). Setup has to report a camera before start() has any effect,
 * and losing the camera withdraws that again.
 */
#include "Features/Documents/Scanner/DocumentCameraSession.h"

#include "Platform/Camera/CameraSession.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QVideoSink>

DocumentCameraSession::DocumentCameraSession(std::unique_ptr<CameraSession> camera, FrameAnalyzer::Detector detector,
                                             QObject* parent)
    : QObject(parent), m_camera(std::move(camera)), m_analyzer(std::move(detector))
{
    m_analyzer.setResultHandler(this, [this](const std::optional<DocumentQuad>& quad, double aspect) {
        // A frame analysed before a stop does not bring the outline back.
        if (!m_state.isRunning)
            return;
        m_state.detectedLiveQuad = quad;
        m_state.liveQuadAspect = aspect;
        emit stateChanged();
    });
    if (!m_camera)
        return;
    // The sink may emit on a capture thread; the analyser takes frames from any thread.
    connect(
        m_camera->videoSink(), &QVideoSink::videoFrameChanged, m_camera.get(),
        [this](const QVideoFrame& frame) { m_analyzer.submit(frame); }, Qt::DirectConnection);
    connect(m_camera.get(), &CameraSession::runningChanged, this, &DocumentCameraSession::setRunning);
    connect(m_camera.get(), &CameraSession::lost, this, &DocumentCameraSession::cameraLost);
}

DocumentCameraSession::~DocumentCameraSession()
{
    // The camera's last signals reach nobody: the owner is going too.
    blockSignals(true);
    if (m_camera) {
        // Members go in reverse order of declaration, so the analyser dies before the camera; the
        // sink must stop feeding it first.
        disconnect(m_camera->videoSink(), nullptr, m_camera.get(), nullptr);
        // Cut before stop(), so that a running change it reports no longer calls into a
        // half-destroyed object.
        disconnect(m_camera.get(), nullptr, this, nullptr);
        m_camera->stop();
    }
}

void DocumentCameraSession::checkPermissionAndSetup(std::function<void()> done)
{
    if (!m_camera) {
        m_state.isAuthorized = false;
        emit stateChanged();
        if (done)
            done();
        return;
    }
    // The answer may come after this object is gone; then neither the state nor `done` is touched.
    QPointer<DocumentCameraSession> self(this);
    m_camera->setup([self, done](bool available, bool hasTorch) {
        if (!self)
            return;
        self->m_state.isAuthorized = available;
        self->m_state.hasTorch = hasTorch;
        emit self->stateChanged();
        if (done)
            done();
    });
}

void DocumentCameraSession::start()
{
    if (!m_state.isAuthorized || !m_camera)
        return;
    m_camera->start();
    // Covers a camera that already runs and so signals no change. If the signal came too,
    // setRunning() sees an equal value and emits nothing more.
    if (m_camera->isRunning())
        setRunning(true);
}

void DocumentCameraSession::stop()
{
    if (m_camera)
        m_camera->stop();
    m_state.isRunning = false;
    m_state.detectedLiveQuad.reset();
    emit stateChanged();
}

void DocumentCameraSession::setRunning(bool running)
{
    if (m_state.isRunning == running)
        return;
    m_state.isRunning = running;
    if (!running)
        m_state.detectedLiveQuad.reset();
    emit stateChanged();
}

void DocumentCameraSession::cameraLost()
{
    m_state.isRunning = false;
    m_state.isAuthorized = false;
    m_state.isTorchOn = false;
    m_state.hasTorch = false;
    m_state.detectedLiveQuad.reset();
    emit stateChanged();
}

void DocumentCameraSession::toggleTorch()
{
    // Without a camera the && gives false, so the torch reads as off.
    m_state.isTorchOn = m_camera && m_camera->setTorch(!m_state.isTorchOn);
    emit stateChanged();
}

void DocumentCameraSession::capturePhoto(QObject* receiver, std::function<void(const std::optional<QImage>&)> done)
{
    if (m_state.isCapturing || !m_camera) {
        if (done)
            done(std::nullopt);
        return;
    }
    m_state.isCapturing = true;
    emit stateChanged();
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    QPointer<QObject> target(receiver);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, target, done] {
        const QFuture<std::optional<QImage>> future = watcher->future();
        watcher->deleteLater();
        // A cancelled future finishes without a result, and asking it for one would be an error;
        // it counts as no photo.
        const std::optional<QImage> image = future.resultCount() > 0 ? future.result() : std::nullopt;
        // Cleared before `done` runs, so that `done` can start the next capture.
        m_state.isCapturing = false;
        emit stateChanged();
        if (target && done)
            done(image && !image->isNull() ? image : std::nullopt);
    });
    // Set after the handler is connected, so a future that has already finished still reaches it.
    watcher->setFuture(m_camera->capturePhoto(m_state.isTorchOn));
}

void DocumentCameraSession::setScanMode(ScanMode mode)
{
    if (mode == m_state.scanMode)
        return;
    m_state.scanMode = mode;
    m_analyzer.setScanMode(mode);
    m_state.detectedLiveQuad.reset();
    emit stateChanged();
}
