#pragma once

#include "Core/Models/ScannedFileIdentity.h"
#include "Platform/PhotoLibrary/PhotoMediaKind.h"
#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// One image or video of the library folder, as the index knows it.
struct PhotoLibraryAsset {
    QString id;           // opaque key of the index; stable across refreshes and launches
    QString relativePath; // below the library folder, '/' separated
    PhotoMediaKind kind = PhotoMediaKind::photo;
    QDateTime creationDate; // invalid when the file could not be read
    PhotoDateSource dateSource = PhotoDateSource::fileTime;
    int pixelWidth = 0; // 0 when unknown
    int pixelHeight = 0;
    qint64 byteSize = 0;
    std::optional<double> durationSeconds; // videos only
    QString burstId;                       // empty when not part of a burst
    bool isScreenshot = false;
    bool isScreenRecording = false;
    bool isSelfPortrait = false;     // taken with a front camera
    QString pairedMovieRelativePath; // a Live Photo's movie, empty when none
    qint64 pairedMovieByteSize = 0;  // 0 when there is no paired movie
    qint64 modifiedMs = 0;           // the file's modification time (ms since the epoch)
    // The file as the last refresh saw it (device, inode, size, time), and the Live Photo's
    // movie likewise: a deletion moves only these same files. Unrecorded until a refresh
    // has seen the file.
    ScannedFileIdentity identity;
    ScannedFileIdentity pairedMovieIdentity;
    // Grows with the library: a file gets the next number when it is first listed and again
    // when it changes, and no number is ever handed out twice, not even by a new index (each
    // starts at a random offset far from any other). Resumable scans keep their progress in it.
    qint64 sequence = 0;
};

// What a refresh changed, counted in listed assets (a Live Photo's movie is part of its still).
struct PhotoLibraryRefreshResult {
    bool success = false;
    int added = 0;
    int updated = 0;
    int removed = 0;
    int unchanged = 0;
};

// The SQLite index of every image and video below the library folder, except the library's
// "Recently Deleted" folder, hidden files and folders, and symlinks. Refreshes read only the
// files that are new or whose size or modification time changed. A file that does not decode
// (an image without a readable header, a movie without a video stream and a duration) is
// remembered but not listed, and read again once it changes. A Live Photo's still and movie
// (same folder, same content identifier, else same base name, both decodable) are one asset,
// the still. Use an index from the thread that
// created it (its database connection belongs to that thread); a refresh blocks.
class PhotoLibraryIndex {
public:
    // "<app data>/photo-library.sqlite".
    static QString defaultDatabasePath();
    // Whether a file name is one of the indexed image or video types.
    static bool isIndexedFileName(const QString& fileName);

    explicit PhotoLibraryIndex(const QString& databasePath, const QString& libraryFolder = QString());
    ~PhotoLibraryIndex();
    PhotoLibraryIndex(const PhotoLibraryIndex&) = delete;
    PhotoLibraryIndex& operator=(const PhotoLibraryIndex&) = delete;

    bool isOpen() const { return m_open; }
    QString libraryFolder() const { return m_libraryFolder; }

    PhotoLibraryRefreshResult refresh();
    // Newest first; assets without a date last.
    QList<PhotoLibraryAsset> assets() const;
    std::optional<PhotoLibraryAsset> asset(const QString& id) const;
    // The assets of the ids in the order of the ids, each once; unknown ids are skipped.
    QList<PhotoLibraryAsset> assets(const QStringList& ids) const;
    // The absolute file of an asset, empty for an unknown id.
    QString filePath(const QString& id) const;
    QString pairedMoviePath(const QString& id) const;
    // Gives the listed file at `relativePath` the id `id` (an asset restored from Recently
    // Deleted comes back under the identifier it had) unless another row holds that id.
    // Returns whether the file now has it.
    bool giveId(const QString& relativePath, const QString& id);
    // A stored relative path below `libraryFolder`; empty for one that would lead outside it.
    static QString resolve(const QString& libraryFolder, const QString& relativePath);

    // Called with each absolute path whose metadata a refresh reads (tests count reads).
    void setReadObserver(std::function<void(const QString&)> observer) { m_readObserver = std::move(observer); }

private:
    bool openSchema();
    QString absolute(const QString& relativePath) const { return resolve(m_libraryFolder, relativePath); }

    QString m_connectionName;
    QString m_libraryFolder;
    bool m_open = false;
    std::function<void(const QString&)> m_readObserver;
};
