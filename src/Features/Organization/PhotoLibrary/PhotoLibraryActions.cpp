/*
 * Deletes photos and turns the library's callback answer into a plain return value or an
 * exception. The blocking function does the work: it fetches the assets, asks for the deletion,
 * waits, and then removes the photos from the saved scan results. The asynchronous form runs it on
 * a pool thread, and the rethrowing helper reads its error back from the future.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryActions.h"

#include "Core/Services/ProcessingError.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryStoredResults.h"

#include <QException>
#include <QtConcurrent/QtConcurrentRun>

#include <future>

namespace PhotoLibraryActions {

QSet<QString> deleteAssetsAndWait(const QSet<QString>& ids, const QString& toolID,
                                  const std::shared_ptr<PhotoLibrary>& library, PhotoLibraryScanProgressStore* store)
{
    Q_UNUSED(toolID)
    const std::shared_ptr<PhotoLibrary> lib = library ? library : PhotoLibrary::shared();
    const QList<PhotoAsset> assets = lib->fetchAssets(QStringList(ids.cbegin(), ids.cend()));
    if (assets.isEmpty())
        return {};

    // The library answers once; a promise carries that answer back to this thread.
    struct Outcome {
        bool success = false;
        std::optional<PhotoLibraryError> error;
    };
    auto outcome = std::make_shared<std::promise<Outcome>>();
    // A second set_value() would throw, so the flag lets only the first answer through. The
    // callback shares ownership of both objects, so a late extra call still finds them alive.
    auto answered = std::make_shared<std::atomic_bool>(false);
    std::future<Outcome> done = outcome->get_future();
    lib->deleteAssets(assets, [outcome, answered](bool success, const std::optional<PhotoLibraryError>& error) {
        if (!answered->exchange(true))
            outcome->set_value(Outcome{success, error});
    });
    const Outcome result = done.get();
    if (!result.success) {
        if (result.error)
            throw *result.error;
        throw ProcessingError::unableToWrite();
    }

    QSet<QString> deleted;
    for (const PhotoAsset& asset : assets)
        deleted.insert(asset.localIdentifier);
    PhotoLibraryScanProgressStore sharedStore;
    PhotoLibraryStoredResults::forgetAssets(store ? *store : sharedStore, deleted);
    return deleted;
}

QFuture<void> deleteAssets(const QSet<QString>& ids, const QString& toolID)
{
    return QtConcurrent::run([ids, toolID] { deleteAssetsAndWait(ids, toolID); });
}

void rethrowFailure(const QFuture<void>& future)
{
    // waitForFinished() is not const, hence the copy, which shares the same result. Qt wraps
    // exceptions not derived from QException in QUnhandledException; the others pass through as
    // they are.
    try {
        QFuture<void>(future).waitForFinished();
    } catch (const QUnhandledException& wrapped) {
        if (wrapped.exception())
            std::rethrow_exception(wrapped.exception());
        throw;
    }
}

} // namespace PhotoLibraryActions
