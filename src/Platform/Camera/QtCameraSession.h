#pragma once

#include "Platform/Camera/CameraSession.h"

#include <QCameraDevice>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <memory>

class QCamera;

// The system's default video input through QtMultimedia: frames into a video sink, stills
// through an image capture. A camera that is unplugged or fails stops and reports `lost`.
class QtCameraSession final : public CameraSession {
    Q_OBJECT
public:
    // How long the camera has to start before it counts as unavailable.
    static constexpr int startTimeoutMs = 8000;
    static constexpr int captureTimeoutMs = 10000;

    explicit QtCameraSession(QObject* parent = nullptr);
    ~QtCameraSession() override;

    void setup(std::function<void(bool available, bool hasTorch)> done) override;
    void start() override;
    void stop() override;
    bool isRunning() const override;
    bool setTorch(bool on) override;
    QFuture<std::optional<QImage>> capturePhoto(bool torchOn) override;
    QVideoSink* videoSink() override { return &m_sink; }

private:
    void devicesChanged();
    void failed();

    QMediaCaptureSession m_capture;
    QImageCapture m_imageCapture;
    QVideoSink m_sink;
    QMediaDevices m_devices;
    QCameraDevice m_device;
    std::unique_ptr<QCamera> m_camera;
};
