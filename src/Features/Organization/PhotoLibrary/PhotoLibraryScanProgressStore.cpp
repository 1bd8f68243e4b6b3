#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"

#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <mutex>

namespace {
// The scans whose saved findings depend on what is measured: the blur suggestions and the
// burst groups (their keepers) on the sharpness score, the QR-code scene on the code reader.
constexpr std::array kMeasuredTasks{PhotoLibraryScanTask::blurryPhotos, PhotoLibraryScanTask::allBurstPhotos,
                                    PhotoLibraryScanTask::nativeBurstPhotos, PhotoLibraryScanTask::rapidBurstPhotos,
                                    PhotoLibraryScanTask::qrCodes};

// The JSON document stored under `key`; none when nothing is, or what is there does not parse.
std::optional<QJsonDocument> storedDocument(const SettingsStore& defaults, const QString& key)
{
    if (!defaults.contains(key))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(defaults.value(key).toByteArray(), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}
} // namespace

PhotoLibraryScanProgressStore::PhotoLibraryScanProgressStore(SettingsStore& defaults)
    : m_defaults(defaults), m_keyPrefix(QStringLiteral("photo-library-scan-progress."))
{
    dropOutdatedFindings();
}

QString PhotoLibraryScanProgressStore::measureVersionKey() const
{
    return m_keyPrefix + QStringLiteral("measure-version");
}

void PhotoLibraryScanProgressStore::dropOutdatedFindings()
{
    // Stores are made on several threads at once; only one of them may drop and mark.
    static std::mutex mutex;
    const std::lock_guard lock(mutex);
    const QString key = measureVersionKey();
    bool ok = false;
    const qint64 stored = m_defaults.value(key).toLongLong(&ok);
    if (ok && stored >= kMeasureVersion)
        return;
    for (PhotoLibraryScanTask task : kMeasuredTasks)
        reset(task);
    m_defaults.setInteger(key, kMeasureVersion);
}

QString PhotoLibraryScanProgressStore::progressKey(PhotoLibraryScanTask task) const
{
    return m_keyPrefix + PhotoLibraryScanTasks::rawValue(task);
}

QString PhotoLibraryScanProgressStore::resultKey(PhotoLibraryScanTask task) const
{
    return progressKey(task) + QStringLiteral(".result");
}

std::optional<PhotoLibraryScanProgress> PhotoLibraryScanProgressStore::storedProgress(PhotoLibraryScanTask task) const
{
    const std::optional<QJsonDocument> document = storedDocument(m_defaults, progressKey(task));
    if (!document || !document->isObject())
        return std::nullopt;
    return PhotoLibraryScanProgress::fromJson(document->object());
}

PhotoLibraryScanProgress PhotoLibraryScanProgressStore::progress(PhotoLibraryScanTask task, qint64 totalCount) const
{
    const qint64 total = std::max<qint64>(totalCount, 0);
    const std::optional<PhotoLibraryScanProgress> stored = storedProgress(task);
    // Counts alone cannot say which photos were done once the library shrank; sequence ranges can.
    if (!stored || (!stored->processedSequences && stored->totalCount > totalCount))
        return {total, 0, std::nullopt, std::nullopt, std::nullopt};
    return {total, std::min(total, std::max<qint64>(stored->processedCount, 0)), stored->newestProcessed,
            stored->oldestProcessed, stored->processedSequences};
}

void PhotoLibraryScanProgressStore::save(const PhotoLibraryScanProgress& progress, PhotoLibraryScanTask task)
{
    m_defaults.setValue(progressKey(task), QJsonDocument(progress.toJson()).toJson(QJsonDocument::Compact));
}

void PhotoLibraryScanProgressStore::reset(PhotoLibraryScanTask task)
{
    m_defaults.remove(progressKey(task));
    m_defaults.remove(resultKey(task));
}

std::optional<QJsonArray> PhotoLibraryScanProgressStore::resultArray(PhotoLibraryScanTask task) const
{
    const std::optional<QJsonDocument> document = storedDocument(m_defaults, resultKey(task));
    if (!document || !document->isArray())
        return std::nullopt;
    return document->array();
}

void PhotoLibraryScanProgressStore::saveResultArray(const QJsonArray& array, PhotoLibraryScanTask task)
{
    m_defaults.setValue(resultKey(task), QJsonDocument(array).toJson(QJsonDocument::Compact));
}
