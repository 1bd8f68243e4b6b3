#pragma once

#include <QFuture>
#include <QImage>
#include <QObject>
#include <QVideoFrame>

#include <functional>
#include <optional>

class QVideoSink;

// A camera for scanning: found and started, its live frames, a torch, still photos. There is no
// permission prompt on this system: a camera is available when a video input exists and starts.
// QtCameraSession is the real one; tests use a fake. Lives on the GUI thread.
class CameraSession : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~CameraSession() override = default;

    // Looks for the camera and starts it; `done(available, hasTorch)` runs once, later, on the
    // GUI thread.
    virtual void setup(std::function<void(bool available, bool hasTorch)> done) = 0;
    // Starts and stops the frames; runningChanged tells what the camera did.
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
    // Switches the torch; returns the state that was set, false without a torch.
    virtual bool setTorch(bool on) = 0;
    // A still photo, upright; none when the camera cannot take one or the capture fails. The
    // flash fires when `torchOn` and the camera has one. The future ends exactly once.
    virtual QFuture<std::optional<QImage>> capturePhoto(bool torchOn) = 0;
    // Where the live frames arrive (any thread may emit them).
    virtual QVideoSink* videoSink() = 0;

    // A frame holding `image` (as ARGB32), stamped with `startMicroseconds` (the frames' clock).
    static QVideoFrame videoFrame(const QImage& image, qint64 startMicroseconds);

signals:
    void runningChanged(bool running);
    // The camera went away (unplugged) or failed while in use; it is stopped.
    void lost();
};
