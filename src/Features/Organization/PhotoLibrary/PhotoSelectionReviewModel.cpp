#include "Features/Organization/PhotoLibrary/PhotoSelectionReviewModel.h"

#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"

#include <QPointer>

PhotoSelectionReviewModel::PhotoSelectionReviewModel(std::shared_ptr<PhotoLibrary> library, SettingsStore* settings,
                                                     QObject* parent)
    : QObject(parent), m_library(std::move(library)), m_settings(settings)
{
    connect(new PhotoLibraryWatch(this, m_library), &PhotoLibraryWatch::changed, this, [this] { libraryChanged(); });
}

void PhotoSelectionReviewModel::libraryChanged()
{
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
    QPointer<PhotoSelectionReviewModel> self(this);
    // The library answers on a thread of its choosing: the status is applied on the GUI thread.
    library()->requestAuthorization([self](PhotoAuthorizationStatus status) {
        QObject* target = self.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [self, status] {
                if (!self)
                    return;
                self->selection().authorization = status;
                emit self->changed();
                self->accessAnswered();
            },
            Qt::QueuedConnection);
    });
}

void PhotoSelectionReviewModel::toggle(const QString& id)
{
    QSet<QString>& selected = selection().selectedIDs;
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
            state.selectedIDs.subtract(ids);
            deleted();
        },
        m_library, m_settings);
}
