#include "Features/Enhancement/VideoBatchSlimmer.h"

namespace VideoBatchSlimmer {

const QStringList& allowedExtensions()
{
    static const QStringList extensions{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v"),
                                        QStringLiteral("ts"),  QStringLiteral("m2ts"), QStringLiteral("mts")};
    return extensions;
}

QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding)
{
    return BatchLaneRunner::filteredPaths(candidates, excluding, allowedExtensions());
}

QList<ItemResult> run(const QStringList& inputs, int laneCount, const Process& process,
                      const ItemProgress& onItemProgress, const CancellationToken& cancel)
{
    const BatchLaneRunner::Process step = [&process](const QString& input, const ProgressSink& sink,
                                                     const CancellationToken& token) {
        return BatchLaneRunner::Outcome{process(input, sink, token), false};
    };
    return BatchLaneRunner::run(inputs, laneCount, step, onItemProgress, cancel);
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
