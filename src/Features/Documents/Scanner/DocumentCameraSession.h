#pragma once

#include "Features/Documents/Scanner/DocumentQuad.h"
#include "Features/Documents/Scanner/FrameAnalyzer.h"
#include "Features/Documents/Scanner/ScanMode.h"

#include <QImage>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class CameraSession;

// The camera as the live scanner sees it: whether a camera is there and runs, the torch, the
// smoothed outline of the document in the live picture with the picture's aspect, a capture in
// progress and the scan mode. Frames go to a FrameAnalyzer; its results arrive here on the GUI
// thread while the camera runs. Lives on the GUI thread; every change ends with stateChanged().
class DocumentCameraSession : public QObject {
    Q_OBJECT
public:
    struct State {
        bool isRunning = false;
        // A camera exists and started (this system has no camera permission to ask for).
        bool isAuthorized = false;
        bool isTorchOn = false;
        bool hasTorch = false;
        // Normalised to the analysed frame, origin top left.
        std::optional<DocumentQuad> detectedLiveQuad;
        // Width ÷ height of the analysed frames.
        double liveQuadAspect = FrameAnalyzer::defaultAspect;
        bool isCapturing = false;
        ScanMode scanMode = ScanMode::document;
    };

    // Takes ownership of `camera`. `detector` replaces the document detector (tests).
    explicit DocumentCameraSession(std::unique_ptr<CameraSession> camera, FrameAnalyzer::Detector detector = {},
                                   QObject* parent = nullptr);
    ~DocumentCameraSession() override;

    const State& state() const { return m_state; }
    CameraSession* camera() const { return m_camera.get(); }
    FrameAnalyzer& analyzer() { return m_analyzer; }

    // Finds and starts the camera; `done` runs once afterwards on the GUI thread, whatever came of it.
    void checkPermissionAndSetup(std::function<void()> done);
    // Nothing without a camera.
    void start();
    // Stops the frames; the live outline goes.
    void stop();
    // Asks for the opposite of isTorchOn; isTorchOn then holds what the camera did.
    void toggleTorch();
    // A still photo for `done` (on the GUI thread, while `receiver` exists). While another
    // capture runs, `done` gets none at once and the running capture goes on.
    void capturePhoto(QObject* receiver, std::function<void(const std::optional<QImage>&)> done);
    // A different mode clears the live outline and starts the analysis afresh.
    void setScanMode(ScanMode mode);

signals:
    void stateChanged();

private:
    void setRunning(bool running);
    void cameraLost();

    std::unique_ptr<CameraSession> m_camera;
    FrameAnalyzer m_analyzer;
    State m_state;
};
