#include "Features/Organization/PhotoLibrary/HighResolutionPhotoModel.h"

#include "Features/Organization/PhotoLibrary/PhotoReviewJobs.h"
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"

#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

HighResolutionPhotoModel::HighResolutionPhotoModel(std::shared_ptr<PhotoLibrary> library, SettingsStore* settings,
                                                   QObject* parent)
    : QObject(parent)
    , m_library(std::move(library))
    , m_settings(settings)
{
    m_state.authorization = (m_library ? m_library : PhotoLibrary::shared())->authorizationStatus();
    // Once the screen has looked, photos that come or go while it is open are looked at too.
    connect(new PhotoLibraryWatch(this, m_library), &PhotoLibraryWatch::changed, this, [this] {
        if (m_refreshGeneration > 0 && !m_state.isDeleting)
            refreshCandidates(false);
    });
}

QList<HighResolutionPhoto> HighResolutionPhotoModel::candidatesAmong(const QList<PhotoAsset>& newestImages)
{
    QList<HighResolutionPhoto> found;
    for (const PhotoAsset& asset : newestImages.mid(0, kFetchLimit)) {
        const HighResolutionPhoto photo = HighResolutionPhoto::from(asset);
        if (photo.width > 0 && photo.height > 0 && photo.pixelCount() >= kMinimumPixels)
            found.append(photo);
    }
    // Equal sizes keep their order, the newer first.
    std::stable_sort(found.begin(), found.end(), [](const HighResolutionPhoto& a, const HighResolutionPhoto& b) {
        return a.pixelCount() > b.pixelCount();
    });
    return found.mid(0, kListCap);
}

void HighResolutionPhotoModel::refreshCandidates(bool showLoading)
{
    if (!m_state.hasAccess())
        return;
    const quint64 generation = ++m_refreshGeneration;
    if (showLoading) {
        m_state.isLoading = true;
        emit changed();
    }
    QPointer<HighResolutionPhotoModel> self(this);
    const std::shared_ptr<PhotoLibrary> lib = m_library ? m_library : PhotoLibrary::shared();
    (void)QtConcurrent::run([self, lib, generation] {
        PhotoFetchOptions newestFirst;
        newestFirst.newestFirst = true;
        const QList<PhotoAsset> images = lib->fetchAssets(PhotoAssetMediaType::image, newestFirst).mid(0, kFetchLimit);
        const QList<HighResolutionPhoto> candidates = candidatesAmong(images);
        const qsizetype scanned = images.size();
        QObject* target = self.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [self, generation, candidates, scanned] {
                if (!self || generation != self->m_refreshGeneration)
                    return;
                self->m_state.isLoading = false;
                self->m_state.candidates = candidates;
                self->m_state.scannedCount = scanned;
                // Photos that left the list leave the selection.
                QSet<QString> listed;
                for (const HighResolutionPhoto& photo : candidates)
                    listed.insert(photo.id);
                self->m_state.selectedIDs.intersect(listed);
                emit self->changed();
            },
            Qt::QueuedConnection);
    });
}

void HighResolutionPhotoModel::requestAccess()
{
    const std::shared_ptr<PhotoLibrary> lib = m_library ? m_library : PhotoLibrary::shared();
    QPointer<HighResolutionPhotoModel> self(this);
    lib->requestAuthorization([self](PhotoAuthorizationStatus status) {
        QObject* target = self.data();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target,
            [self, status] {
                if (!self)
                    return;
                self->m_state.authorization = status;
                emit self->changed();
                self->refreshCandidates();
            },
            Qt::QueuedConnection);
    });
}

void HighResolutionPhotoModel::toggle(const QString& id)
{
    if (!m_state.selectedIDs.remove(id))
        m_state.selectedIDs.insert(id);
    emit changed();
}

void HighResolutionPhotoModel::selectAll()
{
    m_state.selectedIDs.clear();
    for (const HighResolutionPhoto& photo : std::as_const(m_state.candidates))
        m_state.selectedIDs.insert(photo.id);
    emit changed();
}

void HighResolutionPhotoModel::clearSelection()
{
    m_state.selectedIDs.clear();
    emit changed();
}

void HighResolutionPhotoModel::askToDelete()
{
    if (m_state.selectedIDs.isEmpty())
        return;
    m_state.showingDeleteConfirmation = true;
    emit changed();
}

void HighResolutionPhotoModel::cancelDelete()
{
    m_state.showingDeleteConfirmation = false;
    emit changed();
}

void HighResolutionPhotoModel::deleteSelected()
{
    m_state.showingDeleteConfirmation = false;
    if (m_state.selectedIDs.isEmpty() || m_state.isDeleting) {
        emit changed();
        return;
    }
    const QSet<QString> ids = m_state.selectedIDs;
    m_state.isDeleting = true;
    emit changed();
    PhotoReviewJobs::remove(
        ids, QString::fromLatin1(kToolID), this,
        [this, ids](const std::optional<ProcessingError>& failure) {
            m_state.isDeleting = false;
            if (failure) {
                // The selection and the list stay; the user learns why nothing went.
                m_state.error = failure;
                emit changed();
                return;
            }
            m_state.selectedIDs.subtract(ids);
            emit changed();
            refreshCandidates();
        },
        m_library, m_settings);
}

void HighResolutionPhotoModel::dismissError()
{
    m_state.error.reset();
    emit changed();
}
