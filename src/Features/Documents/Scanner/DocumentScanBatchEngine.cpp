/*
 * Decides which files a batch takes, where each result goes and how a finished run is counted. The
 * candidate filter and the path standardizing come from BatchLaneRunner, so queueing and output
 * planning compare paths by its rules. plannedOutputs() has to see the whole input list at once,
 * because a name depends on the inputs before it.
 */
#include "Features/Documents/Scanner/DocumentScanBatchEngine.h"

#include "Core/Services/FileOperations.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace DocumentScanBatchEngine {

const QStringList& allowedExtensions()
{
    static const QStringList extensions{
        QStringLiteral("png"), QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("bmp"),
        QStringLiteral("gif"), QStringLiteral("webp"), QStringLiteral("tif"),  QStringLiteral("tiff"),
    };
    return extensions;
}

QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding)
{
    return BatchLaneRunner::filteredPaths(candidates, excluding, allowedExtensions());
}

QString outputURL(const QString& input, const std::optional<QString>& outputDirectory)
{
    const QFileInfo info(input);
    const QString folder = outputDirectory ? *outputDirectory : info.path();
    // completeBaseName: only the last extension goes ("archive.tar.gz" → "archive.tar").
    return QDir(folder).filePath(info.completeBaseName() + QStringLiteral("_corrected.png"));
}

QHash<QString, QString> plannedOutputs(const QStringList& inputs, const std::optional<QString>& outputDirectory)
{
    QHash<QString, QString> planned;
    QSet<QString> taken;
    for (const QString& input : inputs) {
        // The key is the standardized path, so a lookup must standardize its input the same way or
        // it finds nothing.
        const QString key = BatchLaneRunner::standardizedPath(input);
        if (planned.contains(key))
            continue;
        const QString first = BatchLaneRunner::standardizedPath(outputURL(input, outputDirectory));
        const QFileInfo info(first);
        QString output = first;
        // Numbering restarts from the first choice each time: a.jpg, a.png and a.bmp in one folder
        // give "a_corrected.png", "a_corrected 2.png" and "a_corrected 3.png".
        for (int attempt = 2; taken.contains(output); ++attempt)
            output = QDir(info.path()).filePath(FileOperations::numberedName(info.fileName(), attempt));
        taken.insert(output);
        planned.insert(key, output);
    }
    return planned;
}

Summary summary(const QList<ItemResult>& results)
{
    Summary total;
    for (const ItemResult& result : results) {
        // A failed result never adds to detectedCount, so succeededCount minus detectedCount
        // cannot go negative.
        if (!result.isSucceeded()) {
            ++total.failedCount;
            continue;
        }
        ++total.succeededCount;
        if (result.detected)
            ++total.detectedCount;
    }
    return total;
}

} // namespace DocumentScanBatchEngine
