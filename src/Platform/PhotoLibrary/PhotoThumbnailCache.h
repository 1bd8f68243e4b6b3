#pragma once

#include "Core/Services/DirectoryHandle.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QCache>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>

#include <atomic>
#include <optional>

// What a thumbnail depends on. The file's modification time and size are part of it, so a
// changed file never gets an old thumbnail.
struct PhotoThumbnailKey {
    QString assetId;
    QSize targetSize;
    PhotoImageContentMode contentMode = PhotoImageContentMode::aspectFill;
    qint64 modificationTimeMs = -1;
    qint64 byteSize = -1;

    // The key of `path` as it is on disk now (-1 for time and size when it is missing).
    static PhotoThumbnailKey forFile(const QString& assetId, const QString& path, const QSize& targetSize,
                                     PhotoImageContentMode contentMode);
    bool operator==(const PhotoThumbnailKey&) const = default;
};

// Thumbnails kept in memory (least recently used first out, bounded in bytes) in front of a
// folder on disk (bounded in bytes, least recently used files removed first). Thumbnails whose
// longest side is at most 256 pixels, or that have transparency, are stored losslessly (PNG),
// so a thumbnail read back from disk has the pixels it was stored with; larger ones as JPEG.
// File names are hashes: asset ids never appear in paths. Safe to use from several threads.
//
// The folder holds one folder per asset. Every disk access goes through descriptors opened
// without following links: a cache folder that is a link is refused (thumbnails then stay in
// memory), and a link found inside it is removed as a link, never read, written or emptied
// through, so no trim or removal can reach files outside the cache.
class PhotoThumbnailCache {
public:
    struct Limits {
        qint64 memoryBytes = 64ll * 1024 * 1024;
        qint64 diskBytes = 512ll * 1024 * 1024;
    };

    // "<cache location>/photo-thumbnails".
    static QString defaultFolder();

    // A cache on `folder` (created, mode 0700, when missing); an empty folder, or one that is a
    // link, keeps thumbnails in memory only.
    explicit PhotoThumbnailCache(const QString& folder = defaultFolder());
    PhotoThumbnailCache(const QString& folder, const Limits& limits);
    PhotoThumbnailCache(const PhotoThumbnailCache&) = delete;
    PhotoThumbnailCache& operator=(const PhotoThumbnailCache&) = delete;

    QString folder() const { return m_folder; }
    // Whether thumbnails are kept on disk (a folder was given and it is not a link).
    bool usesDisk() const { return m_usesDisk; }
    Limits limits() const { return m_limits; }

    // The stored thumbnail, from memory or disk; none on a miss. A disk file that cannot be
    // read counts as a miss and is removed.
    std::optional<QImage> find(const PhotoThumbnailKey& key);
    // Stores `image` in memory and (atomically) on disk, replacing the asset's thumbnails of the
    // same size and mode made from an older version of the file. Returns false when the disk
    // write failed (the memory copy is kept).
    bool insert(const PhotoThumbnailKey& key, const QImage& image);
    // The cached thumbnail, or one rendered from `path` (and stored) on a miss. A large picture
    // whose every thumbnail means decoding the whole file (PhotoThumbnailRenderer::
    // largePictureSize) is decoded once: its thumbnails are made from one cached rendering of
    // sourceSide pixels (made one at a time, so two requests for the same picture never decode
    // it twice), and only sizes larger than that rendering decode the file again. With `store`
    // false a rendered thumbnail is handed back without being kept (the large picture's shared
    // rendering still is).
    std::optional<QImage> thumbnail(const PhotoThumbnailKey& key, const QString& path, bool isVideo, bool store = true);

    // The longest side of the rendering a large picture's thumbnails are made from: the largest
    // thumbnail the program asks for.
    static constexpr int sourceSide = 2048;
    // Forgets every thumbnail of the asset, in memory and on disk (the asset was deleted).
    void removeAsset(const QString& assetId);

    // Bytes of the thumbnails held in memory.
    qint64 memoryBytes() const;
    // Removes the least recently used disk files until the folder is within its bound. Inserts
    // call it only when the bytes they have added take the folder over its bound: the folder is
    // walked once, at the first insert, and then only to trim.
    void trimDisk();

private:
    static QString memoryKey(const PhotoThumbnailKey& key);
    static QString assetFolderName(const QString& assetId);
    static QString fileName(const PhotoThumbnailKey& key);
    // The cache folder, opened without following a link; not open when it cannot be used.
    DirectoryHandle openRoot() const;
    void remember(const QString& memoryKey, const QImage& image);
    // The bytes written, or -1 when nothing was.
    qint64 writeFile(const PhotoThumbnailKey& key, const QImage& image);
    std::optional<QImage> renderLargePicture(const PhotoThumbnailKey& key, const QString& path, const QSize& size);

    const QString m_folder;
    const Limits m_limits;
    bool m_usesDisk = false;
    mutable std::atomic_bool m_rootFailureLogged{false};
    mutable QMutex m_memoryMutex;
    QCache<QString, QImage> m_memory;
    std::atomic<qint64> m_diskBytes{-1}; // the folder's size as far as known; -1 before the first walk
    QMutex m_trimMutex;
    QMutex m_sourceMutex; // one large picture decoded at a time
};
