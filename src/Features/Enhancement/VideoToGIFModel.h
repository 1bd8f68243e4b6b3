#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Enhancement/VideoToGIFService.h"

#include <QObject>
#include <QSize>
#include <QString>

#include <optional>

// The video-to-GIF screen without its widgets: the chosen video (read where it is) with its
// measurements, the clip, the preset or custom rate and size, the loop mode, the run with its
// progress and cancel, the result and the error text. Lives on the GUI thread; every change
// ends with stateChanged(). A run still going when the screen closes finishes and is recorded.
class VideoToGIFModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("video-to-gif");

    struct State {
        std::optional<QString> sourcePath;
        double sourceDuration = 0;
        qint64 sourceSize = 0;
        QSize sourceDimensions; // stored (untransformed) size; empty without pictures
        QString videoTitle;
        double trimStart = 0;
        double trimDuration = 3;
        GIFQualityPreset selectedPreset = GIFQualityPreset::Balanced;
        int customFPS = 15;
        int customMaxPixel = 640;
        int loopCount = 0; // 0: endless, 1: once
        bool isProcessing = false;
        double progress = 0;
        std::optional<GIFExportResult> exportResult;
        std::optional<QString> errorMessage;
        bool isDropTargeted = false;
    };

    // GIFs are written to the private temporary folder, not the output folder: only the
    // environment's history counts.
    using Environment = ToolEnvironment;

    explicit VideoToGIFModel(Environment environment, QObject* parent = nullptr);
    ~VideoToGIFModel() override;

    const State& state() const { return m_state; }

    // Takes a video and measures it off the GUI thread; a newer choice wins over a slower
    // earlier measuring.
    void loadVideo(const QString& path);
    void showImportError(const QString& message);
    void setDropTargeted(bool targeted);
    void setTrimStart(double seconds);
    void setTrimDuration(double seconds);
    void setPreset(GIFQualityPreset preset);
    void setCustomFPS(int fps);           // 5…24
    void setCustomMaxPixel(int maxPixel); // 240…1080 in steps of 40
    void setLoopCount(int loopCount);     // 0 or 1
    // Starts a run of the current clip and options; ignored without a video or while one runs.
    void generate();
    // Stops the run before its next frame; it then leaves no file and no message.
    void cancel();

    int currentFPS() const;
    int currentMaxPixel() const;
    double trimStartMaximum() const;
    double trimDurationMaximum() const;
    int estimatedFrames() const;

    QString actionTitle() const;
    QString sourceDetails() const; // "时长: 3.2s  1.2 MB  1920×1080"
    QString startText() const;
    QString lengthText() const;

private:
    struct Measured;

    Environment m_environment;
    State m_state;
    quint64 m_loadGeneration = 0;
    CancellationToken m_runCancel;
};
