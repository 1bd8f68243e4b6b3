#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Models/ToolStateModel.h"
#include "Core/Services/FileExportService.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Enhancement/LivePhotoExportPreview.h"
#include "Features/Enhancement/LivePhotoService.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QHash>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What a batch of Live Photos becomes; the raw value is the title's key suffix.
enum class LivePhotoOutput { video, gif, frame };

struct LivePhotoOutputs : EnumRawValues<LivePhotoOutputs, LivePhotoOutput> {
    static constexpr EnumText<LivePhotoOutput> rawValues[] = {
        {LivePhotoOutput::video, u"转视频"},
        {LivePhotoOutput::gif, u"转 GIF"},
        {LivePhotoOutput::frame, u"导出封面帧"},
    };
    // A value the table does not hold reads as this one.
    static constexpr LivePhotoOutput unknownReadsAs = LivePhotoOutput::video;
    // The text of "live-photo.output." + the raw value.
    static QString title(LivePhotoOutput output);
    static LivePhotoExportFormat estimateFormat(LivePhotoOutput output);
};

// The Live Photo screen without its widgets: up to 20 picks split into still and movie with
// their movie's duration and stored size, the source summary, the output kind and frame time,
// and export runs that make one output per Live Photo, each recorded in the history at once.
// Lives on the GUI thread; the splitting and exporting run on workers. Every change ends with
// stateChanged().
class LivePhotoToolModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("live-photo");
    static constexpr int maximumSelection = 20;

    struct State {
        PhotoAuthorizationStatus authorization = PhotoAuthorizationStatus::notDetermined;
        QList<LivePhotoComponents> components;
        QHash<QString, double> durations;                // by paired movie path
        QHash<QString, LivePhotoExportPreview> previews; // by paired movie path
        LivePhotoOutput output = LivePhotoOutput::video;
        double frameTime = 0;
        QStringList resultPaths; // the outputs of the last run that ended without error
        bool isPreparing = false;
        bool isExporting = false;
        std::optional<ProcessingError> error;
        std::optional<QString> message; // the import feedback of the last load
    };

    // Where runs write and record, and the photo library the picks come from.
    struct Environment : ToolEnvironment {
        std::shared_ptr<PhotoLibrary> library;
        static Environment live();
    };

    LivePhotoToolModel(std::shared_ptr<PhotoPicker> picker, Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // Opens the picker (Live Photos only, at most 20); its answer is loaded.
    void pick();
    // Loads a new selection in its order: each pick split and measured, one after the other, the
    // state published once at the end. A newer selection wins over one still loading. An empty
    // selection empties the Live Photos (the result card stays).
    void load(const QList<PhotoPickerItemPtr>& picks);
    // Dropped folders or movies, under the picker's rules.
    void drop(const QStringList& paths);
    void setOutput(LivePhotoOutput output);
    void setFrameTime(double seconds);
    // Exports every loaded Live Photo with the output kind (and frame time) read as each starts;
    // ignored without Live Photos or while a run is going.
    void exportAll();
    void dismissError();

    // The first Live Photo's duration; 0 without one.
    double firstDuration() const;
    // The slider's upper end: max(0.1, firstDuration()).
    double frameTimeLimit() const;
    // "m:ss" of whole seconds.
    static QString format(double seconds);

    QString pickerTitle() const;
    QString actionTitle() const;
    QString loadedCountText() const;
    QString sourceSizeText() const;
    QString summaryText() const;
    // One line per loaded Live Photo that has a preview.
    QStringList itemLines() const;
    QString frameTimeText() const;
    QString resultTitle() const;

private:
    struct Loaded;
    void startLoad(const QList<PhotoPickerItemPtr>& picks, quint64 generation);
    void publish(const Loaded& loaded, int requested, quint64 generation);
    void exportStep(const QList<LivePhotoComponents>& items, int index, QStringList outputs,
                    FileExportService exporter);
    void endRun(std::optional<ProcessingError> error);

    std::shared_ptr<PhotoPicker> m_picker;
    Environment m_environment;
    State m_state;
    quint64 m_loadGeneration = 0;
};
