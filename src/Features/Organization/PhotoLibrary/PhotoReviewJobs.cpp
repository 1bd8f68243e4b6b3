#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"

#include "Core/Services/SettingsStore.h"
#include "Core/Services/ToolRun.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryActions.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"

namespace PhotoReviewJobs {

void measure(const QSet<QString>& ids, QObject* context, std::function<void(const QSet<QString>&, qint64)> done,
             std::shared_ptr<PhotoLibrary> library)
{
    // Nothing is written: the run only carries the measurement off the GUI thread.
    ToolRun::start(
        context, ToolEnvironment{}, {},
        [ids, library = std::move(library)](const ToolRun::Context&) {
            return PhotoLibraryAssetLoader(library).byteCount(ids);
        },
        [ids, done = std::move(done)](ToolRun::Outcome<qint64> outcome) {
            if (outcome.result)
                done(ids, *outcome.result);
        });
}

void remove(const QSet<QString>& ids, const QString& toolID, QObject* context,
            std::function<void(const std::optional<ProcessingError>&)> done, std::shared_ptr<PhotoLibrary> library,
            SettingsStore* settings)
{
    // The library records the deletion itself (under `toolID`); the run records no outputs.
    ToolRun::start(
        context, ToolEnvironment{}, {},
        [ids, toolID, library = std::move(library), settings](const ToolRun::Context&) {
            PhotoLibraryScanProgressStore store(settings ? *settings : SettingsStore::shared());
            PhotoLibraryActions::deleteAssetsAndWait(ids, toolID, library, &store);
            return true;
        },
        [done = std::move(done)](ToolRun::Outcome<bool> outcome) {
            // A deletion that stopped short is a failure, never a quiet success.
            if (!outcome.error && !outcome.result)
                outcome.error = ProcessingError::unableToWrite();
            done(outcome.error);
        });
}

} // namespace PhotoReviewJobs
