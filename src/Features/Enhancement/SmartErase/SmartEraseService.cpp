/*
 * Carries one erase from photo path to finished PNG as a chain of asynchronous steps. render()
 * runs prepare() on a pool thread, then asks the shared model manager for a model path, then
 * queues renderFile() on the single render worker; the later two start from the callback of the
 * step before. Exceptions are caught on the worker that raised them and travel on as values, so a
 * failure skips the remaining steps and goes straight to the caller's callback.
 */
#include "Features/Enhancement/SmartErase/SmartEraseService.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/FutureDelivery.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/SmartErase/InpaintingAdapter.h"
#include "Features/Enhancement/SmartErase/SmartEraseMaskRaster.h"

#include <QCoreApplication>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

SmartEraseService::Outcome failedEraseRun(std::exception_ptr error)
{
    SmartEraseService::Outcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

} // namespace

SmartEraseService::SmartEraseService(FileExportService exporter, std::shared_ptr<SmartEraseModelManager> manager)
    : m_exporter(std::move(exporter)), m_manager(std::move(manager))
{
    // render() calls the manager without a null check, so the member must hold one from here on.
    if (!m_manager)
        m_manager = std::make_shared<SmartEraseModelManager>(SmartEraseModelManager::Configuration::standard());
}

QThreadPool& SmartEraseService::renderWorker()
{
    // The pool is created on first use and never deleted, so no pool destructor waits for a
    // running fill at exit. With one thread, a second run queues until the first returns.
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        return p;
    }();
    return *pool;
}

SmartEraseService::Prepared SmartEraseService::prepare(const QString& inputPath, const SmartEraseMask& mask)
{
    if (mask.strokes.isEmpty())
        throw SmartEraseError(SmartEraseError::Case::emptyMask);
    Prepared prepared;
    prepared.picture = ImageFileRenderer::normalizedImage(inputPath);
    prepared.raster = SmartEraseMaskRaster::maskImage(prepared.picture.size(), mask);
    // Tested before hasSelection() so that a missing raster is reported as an unreadable photo and
    // not as an empty mask.
    if (prepared.raster.isNull())
        throw ProcessingError::unreadableFile(inputPath);
    // Having strokes is not enough: a brush stroke wholly covered by a later eraser stroke leaves
    // no pixel to fill.
    if (!SmartEraseMaskRaster::hasSelection(prepared.raster))
        throw SmartEraseError(SmartEraseError::Case::emptyMask);
    return prepared;
}

QImage SmartEraseService::renderFile(const Prepared& prepared, const QString& modelPath, const QString& outputPath,
                                     const CancellationToken& cancel)
{
    cancel.throwIfCancelled();
    const QImage result = InpaintingAdapter::render(prepared.picture, prepared.raster, modelPath);
    // The whole photo is written again for a few changed pixels: quickly, not smallest.
    const QByteArray png = ImageFileWriter::encodePng(result, ImageFileWriter::PngEffort::Quick);
    // Tested before the path is touched, so a failed encoding leaves no file behind.
    if (png.isEmpty())
        throw ProcessingError::unableToWrite();
    ImageFileWriter::writeBytesReportingSystemError(outputPath, png);
    return result;
}

void SmartEraseService::render(const QString& inputPath, const SmartEraseMask& mask, bool downloadAuthorized,
                               const CancellationToken& cancel, std::function<void(const Outcome&)> done) const
{
    QObject* context = QCoreApplication::instance();
    // Several nested lambdas need the one callback; sharing it avoids copying whatever it
    // captured. Each path through the run ends in one call.
    auto deliver = std::make_shared<std::function<void(const Outcome&)>>(std::move(done));
    if (mask.strokes.isEmpty()) {
        // Answered like any other run: after the caller has set out its state.
        QTimer::singleShot(0, context, [deliver] {
            (*deliver)(failedEraseRun(std::make_exception_ptr(SmartEraseError(SmartEraseError::Case::emptyMask))));
        });
        return;
    }
    struct Stage {
        Prepared prepared;
        std::exception_ptr error;
    };
    // The lambdas copy the path, mask, manager and exporter and never capture `this`, so the
    // service and the caller's arguments may be gone before the run ends.
    deliverResult(
        QtConcurrent::run([inputPath, mask] {
            Stage stage;
            try {
                stage.prepared = prepare(inputPath, mask);
            } catch (...) {
                stage.error = std::current_exception();
            }
            return stage;
        }),
        context, [manager = m_manager, exporter = m_exporter, deliver, downloadAuthorized, cancel](const Stage& stage) {
            if (stage.error)
                return (*deliver)(failedEraseRun(stage.error));
            manager->prepareModel(downloadAuthorized, [manager, exporter, deliver, cancel, prepared = stage.prepared](
                                                          const SmartEraseModelManager::Outcome& model) {
                if (model.error)
                    return (*deliver)(failedEraseRun(model.error));
                const QString output = exporter.uniqueFilePath(outputWord, QStringLiteral("png"));
                deliverResult(QtConcurrent::run(&renderWorker(),
                                                [prepared, modelPath = model.modelPath, output, cancel] {
                                                    Outcome outcome;
                                                    try {
                                                        outcome.image = renderFile(prepared, modelPath, output, cancel);
                                                        // Set only after the write returned, so a non-empty
                                                        // output path means the file was written.
                                                        outcome.output = output;
                                                    } catch (const OperationCancelled&) {
                                                        // Must stand before the catch-all, which would turn
                                                        // a cancellation into an error. Here `error` stays
                                                        // null, so callers have to look at `cancelled` as
                                                        // well.
                                                        outcome.cancelled = true;
                                                    } catch (...) {
                                                        outcome.error = std::current_exception();
                                                    }
                                                    return outcome;
                                                }),
                              QCoreApplication::instance(), [deliver](const Outcome& outcome) { (*deliver)(outcome); });
            });
        });
}

QString SmartEraseService::describe(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const SmartEraseError& e) {
        return e.errorDescription();
    } catch (const ProcessingError& e) {
        return e.errorDescription();
    } catch (const FileSystemError& e) {
        return e.message();
    } catch (...) {
    }
    // Reached by exceptions of any other type, which the empty handler swallows; they get the text
    // of a failed write whatever their cause.
    return ProcessingError::unableToWrite().errorDescription();
}
