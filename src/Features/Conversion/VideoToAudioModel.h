#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Conversion/AudioExtractionService.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// The video-to-audio screen without its widgets: the chosen video (read where it is) with its
// duration, the format, the extraction with its result and history record, and the error
// shown. Lives on the GUI thread; every change ends with stateChanged(). An extraction that is
// running when the screen closes still finishes and is recorded.
class VideoToAudioModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("video-to-audio");

    struct State {
        std::optional<QString> videoPath;
        AudioExportFormat format = AudioExportFormat::M4a;
        bool isProcessing = false;
        std::optional<QString> resultPath;
        std::optional<ProcessingError> error;
        std::optional<QString> videoDuration; // "mm:ss"
    };

    using Environment = ToolEnvironment;

    VideoToAudioModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // The photo library's picker (videos only).
    void pickFromLibrary();
    // Picked items: the first is read in place; one that is no file gives mediaNotAvailable.
    void loadPickedItems(const QList<PhotoPickerItemPtr>& items);
    // The file dialog gave a file.
    void chooseFile(const QString& path);
    // The file dialog was cancelled: the error shown goes.
    void fileChoiceCancelled();
    void setFormat(AudioExportFormat format) { assign(m_state.format, format); }
    // Extracts the chosen video's sound; ignored without a video or while one runs.
    void extract();
    void dismissError() { clear(m_state.error); }

    QString pickerTitle() const;
    QString actionTitle() const;
    // "%02d:%02d" of whole minutes (not wrapped into hours) and seconds; none for a duration
    // that is not finite or does not fit.
    static std::optional<QString> durationText(double seconds);

private:
    void setVideo(const QString& path);

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    State m_state;
    quint64 m_videoGeneration = 0;
};
