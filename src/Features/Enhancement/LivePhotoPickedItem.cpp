/*
 * Answers what a picked item offers as a Live Photo: a file path, a library asset, a movie, or the
 * still beside that movie. Each query is worked out anew when called and gives nullopt when it
 * does not apply. The file queries build on one another, from filePath() to moviePath() to
 * imageData(), while livePhoto() goes through the asset identifier and the library.
 */
#include "Features/Enhancement/LivePhotoPickedItem.h"

#include "Platform/Media/MediaFile.h"
#include "Platform/Media/MediaRefusal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// A still beside a movie is a photo, not a whole library: anything larger is not read.
constexpr qint64 kMaxStillBytes = 256LL << 20;

} // namespace

LivePhotoPickedItem::LivePhotoPickedItem(PhotoPickerItemPtr pick, std::shared_ptr<PhotoLibrary> library)
    : m_pick(std::move(pick)), m_library(std::move(library))
{
}

std::optional<QString> LivePhotoPickedItem::filePath() const
{
    // The cast gives null both for a missing pick and for one that is not a file, so the two cases
    // share one exit.
    const auto* file = dynamic_cast<const FilePhotoPickerItem*>(m_pick.get());
    if (!file || !QFileInfo::exists(file->path()))
        return std::nullopt;
    return file->path();
}

std::optional<QString> LivePhotoPickedItem::bundlePath() const
{
    return filePath();
}

std::optional<PhotoAsset> LivePhotoPickedItem::livePhoto() const
{
    const std::optional<QString> id = itemIdentifier();
    if (!id || !m_library)
        return std::nullopt;
    const QList<PhotoAsset> assets = m_library->fetchAssets(QStringList{*id});
    if (assets.isEmpty() || !assets.first().isLivePhoto())
        return std::nullopt;
    return assets.first();
}

std::optional<QString> LivePhotoPickedItem::moviePath() const
{
    const std::optional<QString> path = filePath();
    if (!path || !QFileInfo(*path).isFile() || !MediaRefusal::takes(*path, MediaFile::videoExtensions()))
        return std::nullopt;
    return path;
}

std::optional<QByteArray> LivePhotoPickedItem::imageData() const
{
    const std::optional<QString> movie = moviePath();
    if (!movie)
        return std::nullopt;
    const QFileInfo info(*movie);
    const QStringList stills{QStringLiteral("heic"), QStringLiteral("jpg"), QStringLiteral("jpeg"),
                             QStringLiteral("png")};
    for (const QFileInfo& sibling :
         info.dir().entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        // The base name is compared with case and the suffix without: IMG_1.mov matches IMG_1.HEIC
        // but not img_1.heic.
        if (sibling.completeBaseName() != info.completeBaseName() || !stills.contains(sibling.suffix().toLower()))
            continue;
        // Skips this file but keeps looking, so a later match by name can still be used.
        if (sibling.size() <= 0 || sibling.size() > kMaxStillBytes)
            continue;
        QFile file(sibling.filePath());
        if (file.open(QIODevice::ReadOnly))
            return file.readAll();
    }
    return std::nullopt;
}

std::optional<QString> LivePhotoPickedItem::itemIdentifier() const
{
    return m_pick ? m_pick->assetIdentifier() : std::nullopt;
}
