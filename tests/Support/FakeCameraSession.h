#pragma once

// A camera the tests drive: setup answers as scripted (at once or when the test says), frames are
// pictures the test shows, and photos arrive when the test finishes a capture.

#include "Platform/Camera/CameraSession.h"

#include <QPromise>
#include <QTimer>
#include <QVideoSink>

#include <memory>

class FakeCameraSession : public CameraSession {
public:
    bool available = true;
    bool hasTorch = false;
    // False: setup waits for answerSetup().
    bool answersSetup = true;
    int startCount = 0;
    int stopCount = 0;
    QList<bool> flashRequests;

    void setup(std::function<void(bool, bool)> done) override
    {
        m_setup = std::move(done);
        if (answersSetup)
            QTimer::singleShot(0, this, [this] { answerSetup(); });
    }
    void answerSetup()
    {
        if (auto done = std::exchange(m_setup, nullptr))
            done(available, available && hasTorch);
    }
    void start() override
    {
        ++startCount;
        if (available && !m_running) {
            m_running = true;
            emit runningChanged(true);
        }
    }
    void stop() override
    {
        ++stopCount;
        if (m_running) {
            m_running = false;
            emit runningChanged(false);
        }
    }
    bool isRunning() const override { return m_running; }
    bool setTorch(bool on) override { return hasTorch && on; }
    QFuture<std::optional<QImage>> capturePhoto(bool torchOn) override
    {
        flashRequests << torchOn;
        m_capture = std::make_shared<QPromise<std::optional<QImage>>>();
        m_capture->start();
        return m_capture->future();
    }
    bool isCapturePending() const { return m_capture != nullptr; }
    void finishCapture(const std::optional<QImage>& photo)
    {
        auto capture = std::exchange(m_capture, nullptr);
        capture->addResult(photo);
        capture->finish();
    }
    QVideoSink* videoSink() override { return &m_sink; }
    // Shows `picture` as the frame taken at `seconds`.
    void showFrame(const QImage& picture, double seconds)
    {
        m_sink.setVideoFrame(videoFrame(picture, qint64(seconds * 1e6)));
    }
    void unplug()
    {
        m_running = false;
        emit runningChanged(false);
        emit lost();
    }

private:
    std::function<void(bool, bool)> m_setup;
    std::shared_ptr<QPromise<std::optional<QImage>>> m_capture;
    QVideoSink m_sink;
    bool m_running = false;
};
