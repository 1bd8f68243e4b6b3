#pragma once

#include "Core/Services/BatchLaneRunner.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The batch straightening tool's side of the shared batch pipeline: the photo files a queue
// takes, the output names, and the counts of a finished run. It knows nothing about images: the
// per-file step (DocumentScanCorrection) does the work.
namespace DocumentScanBatchEngine {

using ItemResult = BatchLaneRunner::ItemResult;
using ProcessOutcome = BatchLaneRunner::Outcome;
using ProgressSink = BatchLaneRunner::ProgressSink;

struct Summary {
    int succeededCount = 0;
    int failedCount = 0;
    int detectedCount = 0; // succeeded results whose outline was found
    friend bool operator==(const Summary&, const Summary&) = default;
};

// "png", "jpg", "jpeg", "bmp", "gif", "webp", "tif", "tiff" (no HEIC, no PDF).
const QStringList& allowedExtensions();

// The candidates that may be queued, in their order (BatchLaneRunner::filteredPaths with the
// extensions above).
QStringList filteredURLs(const QStringList& candidates, const QStringList& excluding);

// The output of one input: in `outputDirectory`, or beside the input when none, named by the
// input's file name without its last extension followed by "_corrected.png". Does not look at the
// disk, so a.jpg and a.png in one folder get the same name (see plannedOutputs).
QString outputURL(const QString& input, const std::optional<QString>& outputDirectory);

// The outputs of one run, by standardized input path: outputURL(), except that a name an
// earlier input of the run already takes goes to the next free FileOperations::numberedName
// ("a_corrected 2.png"), in input order, so two files never write one output and a rerun of
// the same queue names alike. Repeats of one input share its output.
QHash<QString, QString> plannedOutputs(const QStringList& inputs, const std::optional<QString>& outputDirectory);

Summary summary(const QList<ItemResult>& results);

} // namespace DocumentScanBatchEngine
