#pragma once

#include "Core/Services/BatchLaneRunner.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/VideoSlimmingService.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The batch runner of video slimming, on the shared batch pipeline (BatchLaneRunner): which
// files may join the queue, and a run of a caller's job over every file whose outcomes come back
// as uniform records in input order.
namespace VideoBatchSlimmer {

using ItemResult = BatchLaneRunner::ItemResult;
using ProgressSink = BatchLaneRunner::ProgressSink;
using BatchLaneRunner::cancelledText;
using BatchLaneRunner::splitLanes;
using BatchLaneRunner::standardizedPath;

struct Summary {
    int successCount = 0;
    int failedCount = 0;
    qint64 totalInputSize = 0;  // over the succeeded items only
    qint64 totalOutputSize = 0; // over the succeeded items only
    friend bool operator==(const Summary&, const Summary&) = default;
};

// "mp4", "mov", "m4v" and the MPEG transport streams "ts", "m2ts", "mts".
const QStringList& allowedExtensions();

// The candidates that may be queued, in their order: an allowed extension in any case, an
// item existing at the path, not among `excluding` and not repeated (compared by
// standardized path).
QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding);

// The job: turns one input into an output path, reporting through the sink; throws
// ProcessingError (or another std::exception) on failure and OperationCancelled when it
// stopped for `cancel`.
using Process = std::function<QString(const QString& input, const ProgressSink& sink, const CancellationToken& cancel)>;
using ItemProgress = BatchLaneRunner::ItemProgress;

// BatchLaneRunner::run with this job: once `cancel` fires, the running items end as their job
// ends (the video job stops at its next packet) and every item not yet started is recorded as
// cancelled without running the job. Never throws; one result per input, in input order.
QList<ItemResult> run(const QStringList& inputs, int laneCount, const Process& process,
                      const ItemProgress& onItemProgress, const CancellationToken& cancel = {});

Summary summary(const QList<ItemResult>& results);

// The job of one item: the whole video at the quality, stopping at its next packet when
// `cancel` fires. `exporter` is asked once per item (each gets its own output folder handle).
// A slimmed file no smaller than the video is dropped and the original kept instead (copied
// into the output folder under its own name): the outcome's `detected` says so.
BatchLaneRunner::Outcome performExport(const QString& path, VideoSlimmingQuality quality, bool isMuted,
                                       const std::function<FileExportService()>& exporter,
                                       const std::function<void(double)>& onProgress, const CancellationToken& cancel);

} // namespace VideoBatchSlimmer
