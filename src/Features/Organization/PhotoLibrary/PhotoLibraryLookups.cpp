/*
 * Moves slow library reads off the calling thread and brings their answers back as plain optionals
 * or images. The asset, count and thumbnail lookups share one helper, which hands the work and its
 * finishing step to ToolRun with the receiver. The access request does not use it, because the
 * library already answers asynchronously; it does its own hop to the GUI thread.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryLookups.h"

#include "Core/Services/ToolRun.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QPointer>

namespace PhotoLibraryLookups {

namespace {

// Nothing is written or recorded: the run only carries the read off the GUI thread.
template <typename Work, typename Finish>
void read(QObject* receiver, Work work, Finish finish)
{
    ToolRun::start(
        receiver, ToolEnvironment{}, {}, [work = std::move(work)](const ToolRun::Context&) { return work(); },
        std::move(finish));
}

} // namespace

void access(const std::shared_ptr<PhotoLibrary>& library, QObject* receiver,
            std::function<void(PhotoAuthorizationStatus)> answered)
{
    // Tracks the receiver without owning it, so a pending answer does not keep it alive.
    const QPointer<QObject> guard(receiver);
    library->requestAuthorization([guard, answered = std::move(answered)](PhotoAuthorizationStatus status) {
        // Always queued, so even an answer given before requestAuthorization returns reaches the
        // caller later, from the event loop.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [guard, answered, status] {
                // Tested when the queued call runs, not when it is posted, since the receiver may
                // be deleted in between.
                if (guard)
                    answered(status);
            },
            Qt::QueuedConnection);
    });
}

void asset(QObject* receiver, const QString& identifier, std::function<void(const std::optional<PhotoAsset>&)> done)
{
    // The library is obtained on the calling thread and carried into the work by the capture.
    read(
        receiver,
        [library = PhotoLibrary::shared(), identifier]() -> std::optional<PhotoAsset> {
            const QList<PhotoAsset> found = library->fetchAssets(QStringList{identifier});
            if (found.isEmpty())
                return std::nullopt;
            return found.first();
        },
        [done = std::move(done)](ToolRun::Outcome<std::optional<PhotoAsset>> outcome) {
            // There are two optionals here: the outer is empty when the run gave no result, the
            // inner when no asset was found. Both reach the caller as nullopt.
            done(outcome.result ? *outcome.result : std::nullopt);
        });
}

void overviewCounts(QObject* receiver, std::function<void(const std::optional<PhotoLibraryOverviewCounts>&)> done)
{
    read(
        receiver,
        [library = PhotoLibrary::shared()] {
            // The current time is taken when the worker runs, not when the lookup was requested.
            return PhotoLibraryOverview::fetchCounts(*library, PhotoLibraryAssetLoader::shared(),
                                                     QDateTime::currentDateTime());
        },
        [done = std::move(done)](ToolRun::Outcome<PhotoLibraryOverviewCounts> outcome) {
            if (outcome.error)
                qWarning("Photo library overview: reading the counts failed: %s",
                         qUtf8Printable(outcome.error->errorDescription()));
            // Called after a failure too, with an empty result, so the caller can end its waiting
            // state.
            done(outcome.result);
        });
}

void thumbnail(QObject* receiver, const QString& source, bool video, QSize target,
               std::function<void(const QImage&)> done)
{
    read(
        receiver,
        [source, video, target] {
            // An unreadable file becomes a null image here, and a run without a result becomes one
            // below, so the caller has one case to check.
            return PhotoThumbnailRenderer::render(source, video, target, PhotoImageContentMode::aspectFill)
                .value_or(QImage());
        },
        [done = std::move(done)](ToolRun::Outcome<QImage> outcome) { done(outcome.result.value_or(QImage())); });
}

} // namespace PhotoLibraryLookups
