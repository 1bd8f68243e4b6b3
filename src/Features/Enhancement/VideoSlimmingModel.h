#pragma once

#include "Core/Models/ToolStateModel.h"
#include "Core/Services/BatchQueueRun.h"
#include "Core/Services/ToolEnvironment.h"
#include "Features/Enhancement/VideoBatchSlimmer.h"
#include "Features/Enhancement/VideoSlimmingService.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The video slimming screen without its widgets: the queue of videos (read where they are,
// never copied), quality, mute and lanes, the batch with its per-row progress and cancel, the
// rows' results and the summary. Lives on the GUI thread; every change ends with
// stateChanged(). The batch goes on, and records its outputs, after the screen has closed.
class VideoSlimmingModel : public ToolStateModel {
    Q_OBJECT
public:
    inline static const QString toolID = QStringLiteral("video-slimming");

    struct QueuedVideo {
        QUuid id;
        QString path;
        qint64 size = 0;
        double progress = 0;
        QString status;
        std::optional<QString> savedText;
        friend bool operator==(const QueuedVideo&, const QueuedVideo&) = default;
    };

    struct State {
        QList<QueuedVideo> queue;
        VideoSlimmingQuality quality = VideoSlimmingQuality::Standard;
        bool isMuted = false;
        int laneCount = 2;
        bool isRunning = false;
        bool isDropTargeted = false;
        std::optional<QString> summaryText;
        std::optional<QString> firstOutputPath;
        std::optional<QString> errorMessage;
    };

    using Environment = ToolEnvironment;

    explicit VideoSlimmingModel(Environment environment, QObject* parent = nullptr);

    const State& state() const { return m_state; }

    // Files chosen or dropped: the movies that may be queued are appended (see
    // VideoBatchSlimmer::filteredURLs); the rest are skipped silently.
    void enqueue(const QStringList& paths);
    void setQuality(VideoSlimmingQuality quality);
    void setMuted(bool muted);
    void setLaneCount(int count); // 1 to 4
    void setDropTargeted(bool targeted);
    // The file dialog could not give files.
    void showImportError(const QString& message);

    // Runs every row (finished ones again); ignored while running or with an empty queue.
    void startRun();
    // Stops the batch; the run ends when every lane has returned.
    void cancelRun();
    // Writes a batch's results into the rows and the summary and ends the run.
    void finalize(const QList<VideoBatchSlimmer::ItemResult>& results);
    // A progress report of batch `batch`; dropped unless that batch is still running.
    void applyProgress(quint64 batch, const QString& path, double fraction);
    quint64 currentBatch() const { return m_run.currentBatch(); }

    bool isActionDisabled() const { return m_state.queue.isEmpty() || m_state.isRunning; }
    QString actionTitle() const;
    // "省空间", "推荐", "清晰" (looked up).
    static QString qualityLabel(VideoSlimmingQuality quality);
    // The share saved in whole percent (truncated); 0 for an input below one byte or a growth.
    static int savedPercent(qint64 inputBytes, qint64 outputBytes);
    // "99%" for 0.999.
    static QString percentText(double fraction);

private:
    Environment m_environment;
    State m_state;
    BatchQueueRun m_run;
};
