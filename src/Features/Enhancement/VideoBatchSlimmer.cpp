#include "Features/Enhancement/VideoBatchSlimmer.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"
#include "Shared/ByteCountFormatter.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QThreadPool>

#include <algorithm>

namespace VideoBatchSlimmer {

const QStringList& allowedExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                        QStringLiteral("ts"),  QStringLiteral("m2ts"), QStringLiteral("mts")};
    return extensions;
}

QString cancelledText()
{
    return AppLocalization::string(QStringLiteral("已取消"));
}

QString standardizedPath(const QString& path)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding)
{
    QSet<QString> seen;
    for (const QString& path : excluding)
        seen.insert(standardizedPath(path));
    QStringList accepted;
    for (const QString& candidate : candidates) {
        const QString path = standardizedPath(candidate);
        const QFileInfo info(path);
        if (!allowedExtensions().contains(info.suffix().toLower()) || !info.exists() || seen.contains(path))
            continue;
        seen.insert(path);
        accepted.append(candidate);
    }
    return accepted;
}

namespace {

ItemResult slimmerCancelledResult(const QString& input, qint64 inputSize)
{
    ItemResult result;
    result.input = input;
    result.errorMessage = cancelledText();
    result.inputSize = inputSize;
    return result;
}

QList<ItemResult> slimmerRunLane(const QStringList& lane, const Process& process, const ItemProgress& onItemProgress,
                                 const CancellationToken& cancel)
{
    QList<ItemResult> results;
    for (const QString& input : lane) {
        const qint64 inputSize = ByteCountFormatter::fileSize(input);
        if (cancel.isCancelled()) {
            results.append(slimmerCancelledResult(input, inputSize));
            continue;
        }
        ProgressSink sink{[&onItemProgress, input](double fraction) {
            if (onItemProgress)
                onItemProgress(input, fraction);
        }};
        ItemResult result;
        result.input = input;
        result.inputSize = inputSize;
        try {
            const QString output = process(input, sink, cancel);
            result.output = output;
            result.outputSize = ByteCountFormatter::fileSize(output);
        } catch (const OperationCancelled&) {
            result = slimmerCancelledResult(input, inputSize);
        } catch (const ProcessingError& error) {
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
    QList<QList<ItemResult>> laneResults(lanes.size());
    {
        // Its own pool: the caller may itself run on the shared one.
        QThreadPool pool;
        pool.setMaxThreadCount(int(lanes.size()));
        for (qsizetype i = 0; i < lanes.size(); ++i)
            pool.start([&, i] { laneResults[i] = slimmerRunLane(lanes[i], process, onItemProgress, cancel); });
        pool.waitForDone();
    }
    QHash<QString, ItemResult> byPath;
    for (const QList<ItemResult>& lane : std::as_const(laneResults))
        for (const ItemResult& result : lane)
            byPath.insert(standardizedPath(result.input), result);
    QList<ItemResult> ordered;
    ordered.reserve(inputs.size());
    for (const QString& input : inputs) {
        const auto found = byPath.constFind(standardizedPath(input));
        if (found != byPath.constEnd()) {
            ItemResult result = *found;
            result.input = input;
            ordered.append(result);
        } else {
            ordered.append(slimmerCancelledResult(input, 0));
        }
    }
    return ordered;
}

Summary summary(const QList<ItemResult>& results)
{
    Summary total;
    for (const ItemResult& result : results) {
        if (result.isSucceeded()) {
            ++total.successCount;
            total.totalInputSize += result.inputSize;
            total.totalOutputSize += result.outputSize;
        } else {
            ++total.failedCount;
        }
    }
    return total;
}

} // namespace VideoBatchSlimmer
