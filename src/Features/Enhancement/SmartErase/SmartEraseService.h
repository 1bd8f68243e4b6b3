#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"
#include "Features/Enhancement/SmartErase/SmartEraseMask.h"
#include "Features/Enhancement/SmartErase/SmartEraseModelManager.h"

#include <QImage>
#include <QString>

#include <exception>
#include <functional>
#include <memory>

class QThreadPool;

// Turns a photo file and a painted mask into a new PNG ("smart-erased-<UUID>.png") in the
// output folder: the photo is decoded upright and the mask rasterised off the GUI thread, the
// model is found on the GUI thread, and the fill runs on one process-wide serial worker, so two
// runs never hold a model at once. A run ends with its file written, or with an error and no file.
class SmartEraseService {
public:
    inline static const QString outputWord = QStringLiteral("smart-erased");

    struct Outcome {
        QString output;
        QImage image;             // what was written
        std::exception_ptr error; // SmartEraseError, ProcessingError or the file system's error
        bool cancelled = false;
    };

    // The photo upright and its mask raster.
    struct Prepared {
        QImage picture;
        QImage raster;
    };

    // Without a manager the service uses one over the model that ships with the program.
    explicit SmartEraseService(FileExportService exporter, std::shared_ptr<SmartEraseModelManager> manager = {});

    // Starts a run; `done` runs once on the GUI thread, whether or not the screen that asked is
    // still there. `cancel` is looked at once, just before the model runs.
    void render(const QString& inputPath, const SmartEraseMask& mask, bool downloadAuthorized,
                const CancellationToken& cancel, std::function<void(const Outcome&)> done) const;

    // The steps, for any thread. prepare() throws SmartEraseError::emptyMask for a mask without
    // strokes or painted pixels and ProcessingError::unreadableFile for a photo it cannot read.
    static Prepared prepare(const QString& inputPath, const SmartEraseMask& mask);
    // Fills, encodes and writes `outputPath` and returns the picture written; throws
    // OperationCancelled, before anything else, when `cancel` is set.
    static QImage renderFile(const Prepared& prepared, const QString& modelPath, const QString& outputPath,
                             const CancellationToken& cancel);

    // The one worker every model run goes through.
    static QThreadPool& renderWorker();
    // The text a screen shows for a failure.
    static QString describe(const std::exception_ptr& error);

private:
    FileExportService m_exporter;
    std::shared_ptr<SmartEraseModelManager> m_manager;
};
