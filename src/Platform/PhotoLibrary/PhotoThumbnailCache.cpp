#include "Platform/PhotoLibrary/PhotoThumbnailCache.h"

#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <mutex>
#include <vector>

Q_LOGGING_CATEGORY(lcThumbnailCache, "tolvane.photolibrary.thumbnailcache")

namespace {

// Changing how thumbnails are made changes this, so old files are no longer found.
constexpr char kFormatVersion[] = "1";
constexpr int kLosslessLongestSide = 256;
constexpr int kJpegQuality = 90;
// A trim goes a little below the bound so the next inserts do not trim again at once.
constexpr double kTrimTarget = 0.9;
constexpr auto kPrivateFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString hexHash(const QByteArray& data, int characters)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex().left(characters));
}

// "<width>x<height>-<fit|fill>-": the part of a file name shared by every version of a file.
QString variantPrefix(const PhotoThumbnailKey& key)
{
    return QStringLiteral("%1x%2-%3-")
        .arg(key.targetSize.width())
        .arg(key.targetSize.height())
        .arg(key.contentMode == PhotoImageContentMode::aspectFill ? QStringLiteral("fill") : QStringLiteral("fit"));
}

bool makePrivateFolder(const QString& path)
{
    if (QFileInfo(path).isDir())
        return true;
    QDir().mkpath(QFileInfo(path).absolutePath());
    return QDir().mkdir(path, kPrivateFolder) || QFileInfo(path).isDir();
}

bool isLossless(const QImage& image)
{
    return qMax(image.width(), image.height()) <= kLosslessLongestSide || image.hasAlphaChannel();
}

} // namespace

PhotoThumbnailKey PhotoThumbnailKey::forFile(const QString& assetId, const QString& path, const QSize& targetSize,
                                             PhotoImageContentMode contentMode)
{
    const QFileInfo info(path);
    PhotoThumbnailKey key{assetId, targetSize, contentMode};
    if (info.isFile()) {
        key.modificationTimeMs = info.lastModified().toMSecsSinceEpoch();
        key.byteSize = info.size();
    }
    return key;
}

QString PhotoThumbnailCache::defaultFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/photo-thumbnails");
}

PhotoThumbnailCache::PhotoThumbnailCache(const QString& folder)
    : PhotoThumbnailCache(folder, Limits{})
{
}

PhotoThumbnailCache::PhotoThumbnailCache(const QString& folder, const Limits& limits)
    : m_folder(folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath()))
    , m_limits(limits)
{
    m_memory.setMaxCost(qMax<qint64>(0, m_limits.memoryBytes));
    if (!m_folder.isEmpty() && !makePrivateFolder(m_folder))
        qCWarning(lcThumbnailCache) << "cannot create the thumbnail folder" << m_folder;
}

QString PhotoThumbnailCache::memoryKey(const PhotoThumbnailKey& key)
{
    return key.assetId + QChar(0x1f) + variantPrefix(key) + QString::number(key.modificationTimeMs) + QChar('-')
           + QString::number(key.byteSize);
}

QString PhotoThumbnailCache::assetFolder(const QString& assetId) const
{
    return m_folder + QChar('/') + hexHash(assetId.toUtf8(), 32);
}

QString PhotoThumbnailCache::filePath(const PhotoThumbnailKey& key) const
{
    const QByteArray version = QByteArray(kFormatVersion) + '|' + QByteArray::number(key.modificationTimeMs) + '|'
                               + QByteArray::number(key.byteSize);
    return assetFolder(key.assetId) + QChar('/') + variantPrefix(key) + hexHash(version, 16);
}

void PhotoThumbnailCache::remember(const QString& memoryKey, const QImage& image)
{
    QMutexLocker lock(&m_memoryMutex);
    // A thumbnail larger than the whole bound is not kept (QCache drops it).
    m_memory.insert(memoryKey, new QImage(image), image.sizeInBytes());
}

std::optional<QImage> PhotoThumbnailCache::find(const PhotoThumbnailKey& key)
{
    const QString inMemory = memoryKey(key);
    {
        QMutexLocker lock(&m_memoryMutex);
        if (const QImage* image = m_memory.object(inMemory))
            return *image;
    }
    if (m_folder.isEmpty())
        return std::nullopt;
    const QString path = filePath(key);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    QImage image;
    if (!reader.read(&image) || image.isNull()) {
        qCWarning(lcThumbnailCache) << "removing unreadable thumbnail file" << path << reader.errorString();
        file.close();
        QFile::remove(path);
        return std::nullopt;
    }
    // The file's time is its last use, so trimming removes what has not been needed longest.
    file.setFileTime(QDateTime::currentDateTimeUtc(), QFileDevice::FileModificationTime);
    remember(inMemory, image);
    return image;
}

bool PhotoThumbnailCache::insert(const PhotoThumbnailKey& key, const QImage& image)
{
    if (image.isNull())
        return false;
    remember(memoryKey(key), image);
    if (m_folder.isEmpty())
        return true;
    const bool written = writeFile(key, image);
    // Walking a large cache costs far more than one thumbnail: count what is added instead, and
    // walk only when the count says the bound is passed. Removals make the count too high, which
    // only brings the next walk forward.
    if (m_diskBytes.load() < 0)
        trimDisk();
    else if (written && (m_diskBytes += QFileInfo(filePath(key)).size()) > m_limits.diskBytes)
        trimDisk();
    return written;
}

bool PhotoThumbnailCache::writeFile(const PhotoThumbnailKey& key, const QImage& image)
{
    const bool lossless = isLossless(image);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, lossless ? "PNG" : "JPEG", lossless ? -1 : kJpegQuality)) {
        qCWarning(lcThumbnailCache) << "cannot encode a thumbnail of" << image.size();
        return false;
    }

    const QString folder = assetFolder(key.assetId);
    const QString path = filePath(key);
    const QString name = QFileInfo(path).fileName();
    // Thumbnails of older versions of the file are of no further use.
    const QStringList siblings =
        QDir(folder).entryList({variantPrefix(key) + QChar('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& sibling : siblings) {
        // Skip the temporary files of writes in progress ("name.XXXXXX").
        if (sibling != name && !sibling.contains(QChar('.')))
            QFile::remove(folder + QChar('/') + sibling);
    }

    // A trim or removal running at the same time may take the empty folder away: try again once.
    QString error;
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!makePrivateFolder(folder)) {
            error = QStringLiteral("cannot create the folder");
            continue;
        }
        QSaveFile file(path);
        if (file.open(QIODevice::WriteOnly) && file.write(encoded) == encoded.size() && file.commit())
            return true;
        error = file.errorString();
    }
    qCWarning(lcThumbnailCache) << "cannot write thumbnail file" << path << error;
    return false;
}

std::optional<QImage> PhotoThumbnailCache::thumbnail(const PhotoThumbnailKey& key, const QString& path, bool isVideo)
{
    if (auto cached = find(key))
        return cached;
    std::optional<QImage> rendered;
    if (const std::optional<QSize> large = isVideo ? std::nullopt : PhotoThumbnailRenderer::largePictureSize(path))
        rendered = renderLargePicture(key, path, *large);
    else
        rendered = PhotoThumbnailRenderer::render(path, isVideo, key.targetSize, key.contentMode);
    if (rendered)
        insert(key, *rendered);
    return rendered;
}

std::optional<QImage> PhotoThumbnailCache::renderLargePicture(const PhotoThumbnailKey& key, const QString& path,
                                                              const QSize& size)
{
    const QSize wanted = PhotoThumbnailRenderer::scaledSize(size, key.targetSize, key.contentMode);
    PhotoThumbnailKey sourceKey = key;
    sourceKey.targetSize = QSize(sourceSide, sourceSide);
    sourceKey.contentMode = PhotoImageContentMode::aspectFit;
    const QSize sourceSize = PhotoThumbnailRenderer::scaledSize(size, sourceKey.targetSize, sourceKey.contentMode);
    const auto covers = [&wanted](const QSize& source) {
        return source.width() >= wanted.width() && source.height() >= wanted.height();
    };
    if (!wanted.isValid() || !covers(sourceSize))
        return PhotoThumbnailRenderer::render(path, false, key.targetSize, key.contentMode);

    std::optional<QImage> source = find(sourceKey);
    if (!source) {
        QMutexLocker lock(&m_sourceMutex);
        // Another request for the same picture may have made it while this one waited.
        source = find(sourceKey);
        if (!source) {
            source = PhotoThumbnailRenderer::render(path, false, sourceKey.targetSize, sourceKey.contentMode);
            if (!source)
                return std::nullopt;
            insert(sourceKey, *source);
        }
    }
    // A file whose header promised more than it holds is rendered on its own.
    if (!covers(source->size()))
        return PhotoThumbnailRenderer::render(path, false, key.targetSize, key.contentMode);
    if (source->size() == wanted)
        return source;
    return source->scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

void PhotoThumbnailCache::removeAsset(const QString& assetId)
{
    {
        const QString prefix = assetId + QChar(0x1f);
        QMutexLocker lock(&m_memoryMutex);
        const QList<QString> keys = m_memory.keys();
        for (const QString& key : keys) {
            if (key.startsWith(prefix))
                m_memory.remove(key);
        }
    }
    if (m_folder.isEmpty())
        return;
    QDir folder(assetFolder(assetId));
    if (folder.exists() && !folder.removeRecursively())
        qCWarning(lcThumbnailCache) << "cannot remove the thumbnails in" << folder.path();
}

qint64 PhotoThumbnailCache::memoryBytes() const
{
    QMutexLocker lock(&m_memoryMutex);
    return m_memory.totalCost();
}

void PhotoThumbnailCache::trimDisk()
{
    if (m_folder.isEmpty())
        return;
    // One trim at a time; an insert that finds one running goes on.
    std::unique_lock<QMutex> lock(m_trimMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;

    struct Entry {
        QString path;
        qint64 size;
        qint64 lastUse;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    QDirIterator it(m_folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        entries.push_back({info.filePath(), info.size(), info.lastModified().toMSecsSinceEpoch()});
        total += info.size();
    }
    if (total <= m_limits.diskBytes) {
        m_diskBytes = total;
        return;
    }

    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.lastUse < b.lastUse; });
    const auto target = qint64(double(m_limits.diskBytes) * kTrimTarget);
    QSet<QString> touchedFolders;
    for (const Entry& entry : entries) {
        if (total <= target)
            break;
        if (QFile::remove(entry.path)) {
            total -= entry.size;
            touchedFolders.insert(QFileInfo(entry.path).absolutePath());
        } else {
            qCWarning(lcThumbnailCache) << "cannot remove thumbnail file" << entry.path;
        }
    }
    m_diskBytes = total;
    // Fails harmlessly for folders that still hold files.
    for (const QString& folder : touchedFolders) {
        if (folder != m_folder)
            QDir().rmdir(folder);
    }
}
