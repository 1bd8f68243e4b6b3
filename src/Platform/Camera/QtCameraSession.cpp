/*
 * Runs the default camera through one capture session that feeds both the live sink and the still
 * capture. setup() picks the device and format and starts it; start, stop, setTorch and
 * capturePhoto then work on that camera and do nothing useful before it exists. Starting and
 * capturing both end by signal, error or timeout, whichever comes first, and a guard lets only the
 * first one answer. Once the start has been answered, errors and unplugging go through failed(),
 * which stops the camera and emits lost.
 */
#include "Platform/Camera/QtCameraSession.h"

#include <QCamera>
#include <QPromise>
#include <QTimer>

namespace {

// The largest format up to 1920 × 1080: enough for the outline, light enough to show and analyse.
QCameraFormat liveCameraFormat(const QCameraDevice& device)
{
    // 1600 × 1200 is passed over for its height although its area is below that of 1920 × 1080.
    // Among formats of equal area the first listed stays. If none fits, the result is a null
    // format.
    QCameraFormat best;
    qint64 bestArea = 0;
    for (const QCameraFormat& format : device.videoFormats()) {
        const QSize size = format.resolution();
        const qint64 area = qint64(size.width()) * size.height();
        if (size.width() <= 1920 && size.height() <= 1080 && area > bestArea) {
            best = format;
            bestArea = area;
        }
    }
    return best;
}

} // namespace

QtCameraSession::QtCameraSession(QObject* parent) : CameraSession(parent)
{
    m_capture.setImageCapture(&m_imageCapture);
    m_capture.setVideoSink(&m_sink);
    connect(&m_devices, &QMediaDevices::videoInputsChanged, this, &QtCameraSession::devicesChanged);
}

QtCameraSession::~QtCameraSession()
{
    if (m_camera)
        m_camera->stop();
    // Detached first, because m_camera is destroyed before m_capture, which would still refer to
    // it.
    m_capture.setCamera(nullptr);
}

void QtCameraSession::setup(std::function<void(bool, bool)> done)
{
    // Shared by the copies of `answer` in the handlers and the timer below. If the camera is
    // active after 900 ms, `done` gets true and the timer finds the flag set at 8000 ms and leaves
    // the camera alone.
    auto answered = std::make_shared<bool>(false);
    auto answer = [this, done, answered](bool available) {
        if (*answered)
            return;
        *answered = true;
        const bool torch = available && m_camera && m_camera->isTorchModeSupported(QCamera::TorchOn);
        done(available, torch);
    };
    // A second setup (the screen shown again) starts from a fresh camera.
    m_capture.setCamera(nullptr);
    m_camera.reset();
    m_device = QMediaDevices::defaultVideoInput();
    if (m_device.isNull()) {
        // Deferred to the event loop, so `done` runs after setup() has returned.
        QTimer::singleShot(0, this, [answer] { answer(false); });
        return;
    }
    m_camera = std::make_unique<QCamera>(m_device);
    const QCameraFormat format = liveCameraFormat(m_device);
    // With a null format the camera keeps its own default.
    if (!format.isNull())
        m_camera->setCameraFormat(format);
    m_capture.setCamera(m_camera.get());
    connect(m_camera.get(), &QCamera::activeChanged, this, [this, answer](bool active) {
        if (active)
            answer(true);
        emit runningChanged(active);
    });
    connect(m_camera.get(), &QCamera::errorOccurred, this, [this, answer, answered](QCamera::Error error) {
        if (error == QCamera::NoError)
            return;
        // An error before the answer means the camera is unavailable, not lost, so `lost` is not
        // emitted.
        if (!*answered) {
            m_camera->stop();
            answer(false);
            return;
        }
        failed();
    });
    QTimer::singleShot(startTimeoutMs, this, [this, answer, answered] {
        if (*answered)
            return;
        if (m_camera)
            m_camera->stop();
        answer(false);
    });
    m_camera->start();
}

void QtCameraSession::start()
{
    if (m_camera && !m_camera->isActive())
        m_camera->start();
}

void QtCameraSession::stop()
{
    if (m_camera && m_camera->isActive())
        m_camera->stop();
}

bool QtCameraSession::isRunning() const
{
    return m_camera && m_camera->isActive();
}

bool QtCameraSession::setTorch(bool on)
{
    const QCamera::TorchMode mode = on ? QCamera::TorchOn : QCamera::TorchOff;
    // TorchOn is checked even when switching off, so a camera without a torch is left untouched.
    // False therefore means either "switched off" or "not possible".
    if (!m_camera || !m_camera->isTorchModeSupported(QCamera::TorchOn) || !m_camera->isTorchModeSupported(mode))
        return false;
    m_camera->setTorchMode(mode);
    return on;
}

QFuture<std::optional<QImage>> QtCameraSession::capturePhoto(bool torchOn)
{
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    promise->start();
    QFuture<std::optional<QImage>> future = promise->future();
    const auto finish = [promise](const std::optional<QImage>& image) {
        if (promise->future().isFinished())
            return;
        promise->addResult(image);
        promise->finish();
    };
    if (!m_camera || !m_camera->isActive() || !m_imageCapture.isReadyForCapture()) {
        finish(std::nullopt);
        return future;
    }
    // Set for each photo, since the mode of the previous one would otherwise remain.
    if (m_camera->isFlashModeSupported(QCamera::FlashOn))
        m_camera->setFlashMode(torchOn ? QCamera::FlashOn : QCamera::FlashOff);
    // One context per capture: its connections end with the answer.
    auto* context = new QObject(this);
    const auto answer = [finish, context](const std::optional<QImage>& image) {
        finish(image);
        context->deleteLater();
    };
    const int id = m_imageCapture.capture();
    if (id < 0) {
        answer(std::nullopt);
        return future;
    }
    connect(&m_imageCapture, &QImageCapture::imageCaptured, context, [answer, id](int captured, const QImage& image) {
        if (captured == id)
            answer(image.isNull() ? std::nullopt : std::optional<QImage>(image));
    });
    connect(&m_imageCapture, &QImageCapture::errorOccurred, context,
            [answer, id](int failedId, QImageCapture::Error, const QString&) {
                // An error with id -1 belongs to no particular capture, so it ends this one too.
                if (failedId == id || failedId == -1)
                    answer(std::nullopt);
            });
    // The context is the timer's receiver, so an earlier answer that deletes it also cancels the
    // timeout.
    QTimer::singleShot(captureTimeoutMs, context, [answer] { answer(std::nullopt); });
    return future;
}

void QtCameraSession::devicesChanged()
{
    if (m_device.isNull() || !m_camera)
        return;
    // Changes to other cameras also arrive here; as long as the chosen id is still listed, nothing
    // happens.
    for (const QCameraDevice& device : QMediaDevices::videoInputs())
        if (device.id() == m_device.id())
            return;
    failed();
}

void QtCameraSession::failed()
{
    if (m_camera)
        m_camera->stop();
    // Emitted after the stop, so listeners find the camera already told to end.
    emit lost();
}
