#pragma once

#include "Core/Services/CancellationToken.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The batch runner of video slimming: which files may join the queue, how a queue is dealt
// over parallel lanes, and a run of a caller's job over every file (one file at a time per
// lane, lanes side by side) whose outcomes come back as uniform records in input order.
namespace VideoBatchSlimmer {

struct ItemResult {
    QString input;
    std::optional<QString> output;       // set only on success
    std::optional<QString> errorMessage; // why there is no output
    qint64 inputSize = 0;                // measured when the file's turn came
    qint64 outputSize = 0;

    bool isSucceeded() const { return output && !errorMessage; }
    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

// What a job reports its file's progress through; safe to call from any thread. (Named
// `report`: `emit` is a keyword in Qt code.)
struct ProgressSink {
    std::function<void(double)> report;
};

struct Summary {
    int successCount = 0;
    int failedCount = 0;
    qint64 totalInputSize = 0;  // over the succeeded items only
    qint64 totalOutputSize = 0; // over the succeeded items only
    friend bool operator==(const Summary&, const Summary&) = default;
};

// "mp4", "mov", "m4v" and the MPEG transport streams "ts", "m2ts", "mts".
const QStringList& allowedExtensions();
// The text of a cancelled item (the "已取消" entry of the string tables).
QString cancelledText();
// The path with "." and ".." resolved, made absolute; links are not followed.
QString standardizedPath(const QString& path);

// The candidates that may be queued, in their order: an allowed extension in any case, an
// item existing at the path, not among `excluding` and not repeated (compared by
// standardized path).
QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding);

// Element i goes to lane i mod L, where L is 1 for a count below 2, else the smallest of the
// count, 8 and the number of elements. No elements: no lanes.
template <typename T>
QList<QList<T>> splitLanes(const QList<T>& elements, int laneCount)
{
    if (elements.isEmpty())
        return {};
    const int lanes = laneCount < 2 ? 1 : int(std::min<qsizetype>({qsizetype(laneCount), 8, elements.size()}));
    QList<QList<T>> result(lanes);
    for (qsizetype i = 0; i < elements.size(); ++i)
        result[i % lanes].append(elements[i]);
    return result;
}

// The job: turns one input into an output path, reporting through the sink; throws
// ProcessingError (or another std::exception) on failure and OperationCancelled when it
// stopped for `cancel`.
using Process = std::function<QString(const QString& input, const ProgressSink& sink, const CancellationToken& cancel)>;
using ItemProgress = std::function<void(const QString& input, double fraction)>;

// Runs `process` over the inputs in up to eight lanes (one pool thread each) and blocks until
// every lane is done. Once `cancel` fires, the running items end as their job ends (the
// video job stops at its next packet) and every item not yet started is recorded as
// cancelled without running the job. Never throws; one result per input, in input order.
QList<ItemResult> run(const QStringList& inputs, int laneCount, const Process& process,
                      const ItemProgress& onItemProgress, const CancellationToken& cancel = {});

Summary summary(const QList<ItemResult>& results);

} // namespace VideoBatchSlimmer
