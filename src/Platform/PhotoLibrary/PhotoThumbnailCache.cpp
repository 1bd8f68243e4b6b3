#include "Platform/PhotoLibrary/PhotoThumbnailCache.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/PngChunkGuard.h"
#include "Platform/Memory/LargeBufferReuse.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <mutex>
#include <sys/stat.h>
#include <vector>

Q_LOGGING_CATEGORY(lcThumbnailCache, "tolvane.photolibrary.thumbnailcache")

namespace {

// Changing how thumbnails are made changes this, so old files are no longer found.
constexpr char kFormatVersion[] = "1";
constexpr int kLosslessLongestSide = 256;
constexpr int kJpegQuality = 90;
// A trim goes a little below the bound so the next inserts do not trim again at once.
constexpr double kTrimTarget = 0.9;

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

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kPrivateFileMode = 0600;
// No thumbnail comes near this; a larger file in the cache is not one of ours.
constexpr qint64 kMaxFileBytes = 64ll * 1024 * 1024;

bool isLink(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISLNK(info.st_mode);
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

PhotoThumbnailCache::PhotoThumbnailCache(const QString& folder) : PhotoThumbnailCache(folder, Limits{}) {}

PhotoThumbnailCache::PhotoThumbnailCache(const QString& folder, const Limits& limits)
    : m_folder(folder.isEmpty() ? QString() : QDir::cleanPath(QDir(folder).absolutePath())), m_limits(limits)
{
    m_memory.setMaxCost(qMax<qint64>(0, m_limits.memoryBytes));
    if (m_folder.isEmpty())
        return;
    // A link in the cache's place would have trims and removals work on its target.
    if (isLink(m_folder)) {
        qCWarning(lcThumbnailCache) << "the thumbnail folder is a link; thumbnails stay in memory" << m_folder;
        return;
    }
    QDir().mkpath(QFileInfo(m_folder).absolutePath());
    m_usesDisk = true;
    openRoot(); // made now, so it is there (private) before the first thumbnail
}

DirectoryHandle PhotoThumbnailCache::openRoot() const
{
    if (!m_usesDisk)
        return {};
    DirectoryHandle root = DirectoryHandle::openOrCreate(m_folder, kPrivateFolderMode);
    if (!root.isOpen() && !m_rootFailureLogged.exchange(true))
        qCWarning(lcThumbnailCache) << "cannot use the thumbnail folder" << m_folder
                                    << FileSystemError::describe(root.error());
    return root;
}

QString PhotoThumbnailCache::memoryKey(const PhotoThumbnailKey& key)
{
    return key.assetId + QChar(0x1f) + variantPrefix(key) + QString::number(key.modificationTimeMs) + QChar('-')
           + QString::number(key.byteSize);
}

QString PhotoThumbnailCache::assetFolderName(const QString& assetId)
{
    return hexHash(assetId.toUtf8(), 32);
}

QString PhotoThumbnailCache::fileName(const PhotoThumbnailKey& key)
{
    const QByteArray version = QByteArray(kFormatVersion) + '|' + QByteArray::number(key.modificationTimeMs) + '|'
                               + QByteArray::number(key.byteSize);
    return variantPrefix(key) + hexHash(version, 16);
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
    const DirectoryHandle root = openRoot();
    if (!root.isOpen())
        return std::nullopt;
    const DirectoryHandle folder = root.folder(assetFolderName(key.assetId));
    if (!folder.isOpen()) {
        // A link in an asset folder's place is the link's own entry to remove, nothing more.
        if (folder.error() == ELOOP)
            root.removeFile(assetFolderName(key.assetId));
        return std::nullopt;
    }
    const QString name = fileName(key);
    int error = 0;
    const std::optional<QByteArray> bytes = folder.readFile(name, kMaxFileBytes, &error);
    if (!bytes && error == ENOENT)
        return std::nullopt;
    QImage image;
    QString problem;
    if (bytes) {
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        reader.setDecideFormatFromContent(true);
        reader.setAutoTransform(false);
        if (!PngChunkGuard::isSound(buffer))
            problem = QStringLiteral("PNG chunk larger than the file or too large");
        else if (!reader.read(&image))
            problem = reader.errorString();
    } else {
        problem = FileSystemError::describe(error);
    }
    if (image.isNull()) {
        // Unreadable, or not a file (a link is removed as the link itself).
        qCWarning(lcThumbnailCache) << "removing unreadable thumbnail file" << name << problem;
        folder.removeFile(name);
        return std::nullopt;
    }
    // The file's time is its last use, so trimming removes what has not been needed longest.
    folder.touch(name);
    remember(inMemory, image);
    return image;
}

bool PhotoThumbnailCache::insert(const PhotoThumbnailKey& key, const QImage& image)
{
    if (image.isNull())
        return false;
    remember(memoryKey(key), image);
    if (!m_usesDisk)
        return true;
    const qint64 written = writeFile(key, image);
    // Walking a large cache costs far more than one thumbnail: count what is added instead, and
    // walk only when the count says the bound is passed. Removals make the count too high, which
    // only brings the next walk forward.
    if (m_diskBytes.load() < 0)
        trimDisk();
    else if (written >= 0 && (m_diskBytes += written) > m_limits.diskBytes)
        trimDisk();
    return written >= 0;
}

qint64 PhotoThumbnailCache::writeFile(const PhotoThumbnailKey& key, const QImage& image)
{
    const bool lossless = isLossless(image);
    QByteArray encoded;
    QBuffer buffer(&encoded);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, lossless ? "PNG" : "JPEG", lossless ? -1 : kJpegQuality)) {
        qCWarning(lcThumbnailCache) << "cannot encode a thumbnail of" << image.size();
        return -1;
    }

    const DirectoryHandle root = openRoot();
    if (!root.isOpen())
        return -1;
    const QString folderName = assetFolderName(key.assetId);
    const QString name = fileName(key);
    // A trim or removal running at the same time may take the empty folder away: try again once.
    int error = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
        DirectoryHandle folder = root.folderOrCreate(folderName, kPrivateFolderMode);
        if (!folder.isOpen() && folder.error() == ELOOP) {
            // A link in the asset folder's place: the link goes, a real folder takes its place.
            root.removeFile(folderName);
            folder = root.folderOrCreate(folderName, kPrivateFolderMode);
        }
        if (!folder.isOpen()) {
            error = folder.error();
            continue;
        }
        // Thumbnails of older versions of the file are of no further use. Temporary files of
        // writes in progress start with a dot and are left alone.
        const QString prefix = variantPrefix(key);
        for (const DirectoryHandle::Entry& sibling : folder.entries().value_or(QList<DirectoryHandle::Entry>{})) {
            if (sibling.name != name && sibling.name.startsWith(prefix)
                && sibling.kind != DirectoryHandle::Kind::folder)
                folder.removeFile(sibling.name);
        }
        error = folder.writeFile(name, encoded, kPrivateFileMode);
        if (!error)
            return encoded.size();
    }
    qCWarning(lcThumbnailCache) << "cannot write thumbnail file" << folderName + u'/' + name
                                << FileSystemError::describe(error);
    return -1;
}

std::optional<QImage> PhotoThumbnailCache::thumbnail(const PhotoThumbnailKey& key, const QString& path, bool isVideo,
                                                     bool store)
{
    if (auto cached = find(key))
        return cached;
    std::optional<QImage> rendered;
    if (const std::optional<QSize> large = isVideo ? std::nullopt : PhotoThumbnailRenderer::largePictureSize(path))
        rendered = renderLargePicture(key, path, *large);
    else
        rendered = PhotoThumbnailRenderer::render(path, isVideo, key.targetSize, key.contentMode);
    if (rendered && store)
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
            // Tens of megabytes of decode buffers, neither stacked on nor kept beside what other work keeps.
            LargeBufferReuse::releaseFreed();
            const auto releaseDecodeBuffers = qScopeGuard([] { LargeBufferReuse::releaseFreed(); });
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
    const DirectoryHandle root = openRoot();
    if (!root.isOpen())
        return;
    // Removed without following links: a link in the asset folder's place goes as a link.
    const int error = root.removeAll(assetFolderName(assetId));
    if (error && error != ENOENT)
        qCWarning(lcThumbnailCache) << "cannot remove the thumbnails of an asset" << FileSystemError::describe(error);
}

qint64 PhotoThumbnailCache::memoryBytes() const
{
    QMutexLocker lock(&m_memoryMutex);
    return m_memory.totalCost();
}

void PhotoThumbnailCache::trimDisk()
{
    if (!m_usesDisk)
        return;
    // One trim at a time; an insert that finds one running goes on.
    std::unique_lock<QMutex> lock(m_trimMutex, std::try_to_lock);
    if (!lock.owns_lock())
        return;
    const DirectoryHandle root = openRoot();
    if (!root.isOpen())
        return;

    // The cache holds one folder per asset. Anything else in it (files, links, folders
    // deeper down) is not the cache's: links and stray files count and are trimmed as
    // entries of their own, links never followed; deeper folders are left alone.
    struct Entry {
        QString folder; // empty for an entry of the cache folder itself
        QString name;
        qint64 size;
        qint64 lastUse;
    };
    std::vector<Entry> entries;
    qint64 total = 0;
    const auto take = [&](const QString& folder, const DirectoryHandle::Entry& entry) {
        entries.push_back({folder, entry.name, entry.size, entry.modifiedMs});
        total += entry.size;
    };
    for (const DirectoryHandle::Entry& top : root.entries().value_or(QList<DirectoryHandle::Entry>{})) {
        if (top.kind != DirectoryHandle::Kind::folder) {
            take(QString(), top);
            continue;
        }
        const DirectoryHandle folder = root.folder(top.name);
        for (const DirectoryHandle::Entry& entry : folder.entries().value_or(QList<DirectoryHandle::Entry>{})) {
            if (entry.kind != DirectoryHandle::Kind::folder)
                take(top.name, entry);
        }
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
        int error = 0;
        if (entry.folder.isEmpty()) {
            error = root.removeFile(entry.name);
        } else {
            const DirectoryHandle folder = root.folder(entry.folder);
            error = folder.isOpen() ? folder.removeFile(entry.name) : folder.error();
        }
        if (!error || error == ENOENT) {
            total -= entry.size;
            if (!entry.folder.isEmpty())
                touchedFolders.insert(entry.folder);
        } else {
            qCWarning(lcThumbnailCache) << "cannot remove thumbnail file" << entry.folder + u'/' + entry.name
                                        << FileSystemError::describe(error);
        }
    }
    m_diskBytes = total;
    // Fails harmlessly for folders that still hold files.
    for (const QString& folder : touchedFolders)
        root.removeEmptyFolder(folder);
}
