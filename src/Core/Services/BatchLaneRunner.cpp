/*
 * Filters paths for a queue and runs a caller's step over a batch of files on several threads. The
 * inputs are dealt round-robin into lanes, each lane fills its own list of records, and once all
 * lanes are done the lists are merged through a hash and read back in input order. The
 * standardized path is the key throughout, so two spellings of one path count as one file both
 * when filtering and when merging.
 */
#include "Core/Services/BatchLaneRunner.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>

#include <cmath>

namespace BatchLaneRunner {

QString standardizedPath(const QString& path)
{
    // Works on the text alone, so a path that does not exist still gets a result; a relative one
    // depends on the current directory at the time of the call.
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QStringList filteredPaths(const QStringList& candidates, const QStringList& excluding,
                          const QStringList& allowedExtensions)
{
    // Starting with the excluded paths lets one lookup reject both exclusions and repeats.
    QSet<QString> seen;
    for (const QString& path : excluding)
        seen.insert(standardizedPath(path));
    QStringList accepted;
    for (const QString& candidate : candidates) {
        const QString path = standardizedPath(candidate);
        const QFileInfo info(path);
        if (!allowedExtensions.contains(info.suffix().toLower()) || !info.exists() || seen.contains(path))
            continue;
        seen.insert(path);
        // The caller's own spelling is kept; the standardized form serves only for comparison.
        accepted.append(candidate);
    }
    return accepted;
}

qint64 fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? std::max<qint64>(0, info.size()) : 0;
}

QString cancelledText()
{
    return AppLocalization::string(QStringLiteral("已取消"));
}

QString percentText(double fraction)
{
    // NaN would pass through clamp and make the cast to int undefined. Infinity gives "0%" too,
    // not "100%".
    const double clamped = std::isfinite(fraction) ? std::clamp(fraction, 0.0, 1.0) : 0.0;
    return QString::number(int(clamped * 100.0)) + u'%';
}

namespace {

ItemResult batchCancelledResult(const QString& input, qint64 inputSize)
{
    ItemResult result;
    result.input = input;
    result.errorMessage = cancelledText();
    result.inputSize = inputSize;
    return result;
}

QList<ItemResult> batchRunLane(const QStringList& lane, const Process& process, const ItemProgress& onItemProgress,
                               const CancellationToken& cancel)
{
    QList<ItemResult> results;
    for (const QString& input : lane) {
        const qint64 inputSize = fileSize(input);
        // The loop goes on after a cancel, so each remaining input still gets its record.
        if (cancel.isCancelled()) {
            results.append(batchCancelledResult(input, inputSize));
            continue;
        }
        const ProgressSink sink{[&onItemProgress, input](double fraction) {
            if (onItemProgress)
                onItemProgress(input, fraction);
        }};
        ItemResult result;
        result.input = input;
        result.inputSize = inputSize;
        try {
            const Outcome outcome = process(input, sink, cancel);
            result.output = outcome.output;
            result.detected = outcome.detected;
            result.outputSize = fileSize(outcome.output);
        } catch (const OperationCancelled&) {
            result = batchCancelledResult(input, inputSize);
        } catch (const ProcessingError& error) {
            // Must stay ahead of the std::exception handler, which would otherwise take this error
            // and lose its description.
            result.errorMessage = error.errorDescription();
        } catch (const std::exception& error) {
            result.errorMessage = QString::fromLocal8Bit(error.what());
        }
        results.append(result);
    }
    return results;
}

} // namespace

QList<ItemResult> run(const QStringList& inputs, int laneCount, const Process& process,
                      const ItemProgress& onItemProgress, const CancellationToken& cancel)
{
    const QList<QStringList> lanes = splitLanes(QList<QString>(inputs), laneCount);
    if (lanes.isEmpty())
        return {};
    // Sized before any thread starts; each lane then writes only its own slot, so no lock is
    // needed.
    QList<QList<ItemResult>> laneResults(lanes.size());
    {
        // A pool of its own: the caller may itself run on the shared one, and the lanes must
        // not wait behind other work there.
        QThreadPool pool;
        pool.setMaxThreadCount(int(lanes.size()));
        for (qsizetype i = 0; i < lanes.size(); ++i)
            pool.start([&, i] { laneResults[i] = batchRunLane(lanes[i], process, onItemProgress, cancel); });
        pool.waitForDone();
    }
    // A later insert replaces an earlier one: for a, b, a in three lanes, lane 2's record of a
    // wins over lane 0's.
    QHash<QString, ItemResult> byPath;
    for (const QList<ItemResult>& lane : std::as_const(laneResults))
        for (const ItemResult& result : lane)
            byPath.insert(standardizedPath(result.input), result);
    QList<ItemResult> ordered;
    ordered.reserve(inputs.size());
    for (const QString& input : inputs) {
        const auto found = byPath.constFind(standardizedPath(input));
        ItemResult result = found != byPath.constEnd() ? *found : batchCancelledResult(input, 0);
        // The shared record may carry another spelling of the path, such as "./a.jpg" for "a.jpg".
        result.input = input;
        ordered.append(result);
    }
    return ordered;
}

} // namespace BatchLaneRunner
