#pragma once

#include "Features/Organization/PhotoLibrary/PhotoMediaKind.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

// One image or video of the library folder, as the index knows it.
struct PhotoLibraryAsset {
    QString id;           // opaque key of the index; stable across refreshes and launches
    QString relativePath; // below the library folder, '/' separated
    PhotoMediaKind kind = PhotoMediaKind::photo;
    QDateTime creationDate; // invalid when the file could not be read
    int pixelWidth = 0;     // 0 when unknown
    int pixelHeight = 0;
    qint64 byteSize = 0;
    std::optional<double> durationSeconds; // videos only
    QString burstId;                       // empty when not part of a burst
    bool isScreenshot = false;
    bool isScreenRecording = false;
    QString pairedMovieRelativePath; // a Live Photo's movie, empty when none
};

// What a refresh changed.
struct PhotoLibraryRefreshResult {
    bool success = false;
    int added = 0;
    int updated = 0;
    int removed = 0;
    int unchanged = 0;
};

// The SQLite index of every image and video below the library folder. Refreshes read only the
// files that are new or whose size or modification time changed. Use an index from the thread
// that created it (its database connection belongs to that thread); a refresh blocks.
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
    // The absolute file of an asset, empty for an unknown id.
    QString filePath(const QString& id) const;
    QString pairedMoviePath(const QString& id) const;

    // Called with each absolute path whose metadata a refresh reads (tests count reads).
    void setReadObserver(std::function<void(const QString&)> observer) { m_readObserver = std::move(observer); }

private:
    QString absolute(const QString& relativePath) const;

    QString m_connectionName;
    QString m_libraryFolder;
    bool m_open = false;
    std::function<void(const QString&)> m_readObserver;
};
