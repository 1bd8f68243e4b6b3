#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/VideoBatchSlimmer.h"
#include "Features/Enhancement/VideoSlimmingService.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <functional>

class HistoryContext;

// One slimming batch, living on the GUI thread beside (not inside) its screen, so that a batch
// goes on, records its outputs and deletes itself after the screen has closed. Its lanes run
// on their own pool threads; reports reach the GUI thread as signals.
class VideoSlimmingBatchJob : public QObject {
    Q_OBJECT
public:
    struct Settings {
        QStringList inputs;
        VideoSlimmingQuality quality = VideoSlimmingQuality::Standard;
        bool isMuted = false;
        int laneCount = 2;
    };

    // Starts at once. `exporter` is asked once per item (each item gets its own output folder
    // handle and service); `history` (may be null) receives the outputs, one record each, all
    // with one creation time, saved once.
    VideoSlimmingBatchJob(Settings settings, std::function<FileExportService()> exporter, HistoryContext* history);

    // Stops the running exports at their next packet; items not started end cancelled.
    void cancel();

    // The job of one item: the whole video at the quality, stopping when `cancel` fires.
    static QString performExport(const QString& path, VideoSlimmingQuality quality, bool isMuted,
                                 const std::function<FileExportService()>& exporter,
                                 const std::function<void(double)>& onProgress, const CancellationToken& cancel);

signals:
    void itemProgress(const QString& input, double fraction);
    // After the history has been written. The job deletes itself afterwards.
    void finished(const QList<VideoBatchSlimmer::ItemResult>& results);

private:
    void complete(const QList<VideoBatchSlimmer::ItemResult>& results);

    HistoryContext* m_history;
    CancellationToken m_cancel;
};
