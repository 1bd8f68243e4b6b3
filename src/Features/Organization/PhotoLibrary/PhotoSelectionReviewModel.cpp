/*
 * Carries the access, selection and deletion steps that photo list screens share. It works on the
 * state object that the subclass returns from selection() and reports through changed() or through
 * the subclass's hooks, so the list itself stays with the subclass. Deletion runs as a job whose
 * answer arrives in a callback, with isDeleting marking the time between.
 */
#include "Features/Organization/PhotoLibrary/PhotoSelectionReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryLookups.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"

PhotoSelectionReviewModel::PhotoSelectionReviewModel(std::shared_ptr<PhotoLibrary> library, SettingsStore* settings,
                                                     QObject* parent)
    : QObject(parent), m_library(std::move(library)), m_settings(settings)
{
    connect(new PhotoLibraryWatch(this, m_library), &PhotoLibraryWatch::changed, this, [this] { libraryChanged(); });
}

void PhotoSelectionReviewModel::libraryChanged()
{
    // A change that arrives during a deletion is skipped, not queued, so the `deleted` callback is
    // the place to bring the list up to date.
    if (hasRead() && !selection().isDeleting)
        rereadQuietly();
}

PhotoFetchOptions PhotoSelectionReviewModel::newestFirst()
{
    PhotoFetchOptions options;
    options.newestFirst = true;
    return options;
}

void PhotoSelectionReviewModel::requestAccess()
{
    PhotoLibraryLookups::access(library(), this, [this](PhotoAuthorizationStatus status) {
        selection().authorization = status;
        emit changed();
        accessAnswered();
    });
}

void PhotoSelectionReviewModel::toggle(const QString& id)
{
    QSet<QString>& selected = selection().selectedIDs;
    // QSet::remove returns false when the id was not in the set, so one call both tests and
    // deselects.
    if (!selected.remove(id))
        selected.insert(id);
    selectionChanged();
}

void PhotoSelectionReviewModel::clearSelection()
{
    selection().selectedIDs.clear();
    selectionChanged();
}

void PhotoSelectionReviewModel::dismissError()
{
    selection().error.reset();
    emit changed();
}

void PhotoSelectionReviewModel::deletePhotos(const QSet<QString>& ids, const QString& toolID,
                                             std::function<void()> deleted)
{
    selection().isDeleting = true;
    emit changed();
    PhotoReviewJobs::remove(
        ids, toolID, this,
        [this, ids, deleted = std::move(deleted)](const std::optional<ProcessingError>& failure) {
            PhotoSelectionState& state = selection();
            state.isDeleting = false;
            if (failure) {
                // The selection and the list stay; the user learns why nothing went.
                state.error = failure;
                emit changed();
                return;
            }
            // The ids leave the selection before `deleted` runs, so the callback sees only what
            // remains. Success emits nothing here: the callback has to announce the change.
            state.selectedIDs.subtract(ids);
            deleted();
        },
        m_library, m_settings);
}
