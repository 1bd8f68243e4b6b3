#pragma once

#include "Core/Services/CancellationToken.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <functional>
#include <optional>

// The batch pipeline the batch tools share: which files may join a queue, how a queue is dealt
// over parallel lanes, and a run of a caller's per-file step over every file (one file after the
// other within a lane, the lanes side by side on a pool of their own) whose outcomes, failures
// and cancellations come back as one record per input, in input order.
namespace BatchLaneRunner {

struct ItemResult {
    QString input;                       // as handed to run()
    std::optional<QString> output;       // set only on success
    std::optional<QString> errorMessage; // why there is no output
    qint64 inputSize = 0;                // read when the file's turn came
    qint64 outputSize = 0;               // read after the step; 0 without output
    bool detected = false;               // the step's flag; false unless it succeeded

    bool isSucceeded() const { return output && !errorMessage; }
    friend bool operator==(const ItemResult&, const ItemResult&) = default;
};

// What a step returns on success.
struct Outcome {
    QString output;
    bool detected = false;
    friend bool operator==(const Outcome&, const Outcome&) = default;
};

// What a step reports its file's progress through; safe to call from any thread. (Named
// `report`: `emit` is a keyword in Qt code.)
struct ProgressSink {
    std::function<void(double)> report;
};

// The path made absolute with "." and ".." resolved; links are not followed.
QString standardizedPath(const QString& path);
// The candidates that may be queued, in their order: an extension in `allowedExtensions`
// (lower case; the candidate's in any case), an item existing at the path (a folder counts),
// not among `excluding` and not repeated (compared by standardized path).
QStringList filteredPaths(const QStringList& candidates, const QStringList& excluding,
                          const QStringList& allowedExtensions);
// Byte size of a file; 0 for a folder, anything else that is no file, or when unreadable.
qint64 fileSize(const QString& path);
// The text of a cancelled item (the "已取消" entry of the string tables).
QString cancelledText();
// "70%" for 0.7: the whole percent, truncated, of the fraction limited to 0…1.
QString percentText(double fraction);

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

// The step: turns one input into its output, reporting through the sink; throws
// ProcessingError (or another std::exception) on failure and OperationCancelled when it
// stopped for `cancel`. Called from the lanes' threads, several at once.
using Process = std::function<Outcome(const QString& input, const ProgressSink& sink, const CancellationToken& cancel)>;
// Called from the lanes' threads with the step's input and fraction, only when the step reports.
using ItemProgress = std::function<void(const QString& input, double fraction)>;

// Runs `process` over the inputs in up to eight lanes (one thread each of a pool made for the
// run) and blocks until every lane is done. Before each item the lane checks `cancel`: once it
// has fired, the item is recorded as cancelled with its real input size and its step is not
// called; a step that ends with OperationCancelled is recorded as cancelled too. Never throws;
// one result per input, in input order (identical inputs share the result merged last).
QList<ItemResult> run(const QStringList& inputs, int laneCount, const Process& process,
                      const ItemProgress& onItemProgress, const CancellationToken& cancel = {});

} // namespace BatchLaneRunner
