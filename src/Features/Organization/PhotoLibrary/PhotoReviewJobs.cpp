#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryActions.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Core/Services/SettingsStore.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace PhotoReviewJobs {

void measure(const QSet<QString>& ids, QObject* context, std::function<void(const QSet<QString>&, qint64)> done,
             std::shared_ptr<PhotoLibrary> library)
{
    QPointer<QObject> guard(context);
    (void)QtConcurrent::run([ids, guard, done = std::move(done), library = std::move(library)] {
        const qint64 bytes = PhotoLibraryAssetLoader(library).byteCount(ids);
        QObject* target = guard.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target, [ids, bytes, done] { done(ids, bytes); }, Qt::QueuedConnection);
    });
}

void remove(const QSet<QString>& ids, const QString& toolID, QObject* context,
            std::function<void(const std::optional<ProcessingError>&)> done, std::shared_ptr<PhotoLibrary> library,
            SettingsStore* settings)
{
    QPointer<QObject> guard(context);
    (void)QtConcurrent::run([ids, toolID, guard, done = std::move(done), library = std::move(library), settings] {
        std::optional<ProcessingError> failure;
        try {
            PhotoLibraryScanProgressStore store(settings ? *settings : SettingsStore::shared());
            PhotoLibraryActions::deleteAssetsAndWait(ids, toolID, library, &store);
        } catch (const ProcessingError& error) {
            failure = error;
        } catch (...) {
            failure = ProcessingError::unableToWrite();
        }
        QObject* target = guard.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target, [failure, done] { done(failure); }, Qt::QueuedConnection);
    });
}

} // namespace PhotoReviewJobs
