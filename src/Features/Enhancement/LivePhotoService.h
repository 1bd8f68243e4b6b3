#pragma once

#include "Core/Services/FileExportService.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

// One Live Photo split into its two files in the output folder.
struct LivePhotoComponents {
    QString stillPath;       // "live-photo-still-<UUID>.<ext>" (or a "video-frame" JPEG)
    QString pairedVideoPath; // "live-photo-video-<UUID>.<ext>"
    qint64 stillBytes = 0;   // 0 when the size cannot be read
    qint64 videoBytes = 0;

    friend bool operator==(const LivePhotoComponents&, const LivePhotoComponents&) = default;
};

// A picked Live Photo in the forms it may be had in. Any form may be missing; a load that
// throws counts as missing. Loads run on the service's (worker) thread.
class LivePhotoSourceItem {
public:
    virtual ~LivePhotoSourceItem() = default;
    // A dropped folder (the Live Photo's files) or single file, read in place.
    virtual std::optional<QString> bundlePath() const = 0;
    // The picked library asset, whose photo and paired movie the library writes out.
    virtual std::optional<PhotoAsset> livePhoto() const = 0;
    // The movie alone, read in place…
    virtual std::optional<QString> moviePath() const = 0;
    // …and the still's bytes that go with it.
    virtual std::optional<QByteArray> imageData() const = 0;
    // The library identifier of the pick; none for a dropped file.
    virtual std::optional<QString> itemIdentifier() const = 0;
};

// Splits picked Live Photos into a still file and a movie file in the output folder. Sources
// are tried in a fixed order: the dropped bundle, the library's Live Photo resources, the movie
// alone (with its picture, else its frame at 0 s), the asset by identifier; the first that
// yields both files wins. An attempt that fails part-way removes what it had placed. Files are
// copied, never re-encoded, and no name is ever reused. Blocking; call it on a worker.
class LivePhotoService {
public:
    explicit LivePhotoService(std::shared_ptr<PhotoLibrary> library = PhotoLibrary::shared());

    // Throws the movie copy's error when the movie alone cannot be placed, else
    // ProcessingError::unreadableFile with the identifier as path when the asset source fails,
    // or with the path "live-photo" when there is no identifier. No `exporter`: the shared
    // output folder (whose error is thrown when it cannot be had).
    LivePhotoComponents exportComponents(const LivePhotoSourceItem& item,
                                         std::optional<FileExportService> exporter = std::nullopt) const;
    // The files of a folder (in name order) or a single file: the first "mov"/"mp4" is the movie,
    // the first "heic"/"jpg"/"jpeg"/"png" the still (else the movie's frame at 0 s); the copies
    // keep the case of their extension. None when there is nothing at the path or no movie.
    // Throws a copy's or the frame's error.
    std::optional<LivePhotoComponents>
    extractComponents(const QString& bundlePath, std::optional<FileExportService> exporter = std::nullopt) const;
    // The asset's first photo (or full-size photo) and first paired movie (or full-size paired
    // movie), written by the library. Throws ProcessingError::unreadableFile("live-photo") when
    // one is missing, the library's error when a write fails.
    LivePhotoComponents exportComponents(const PhotoAsset& livePhoto,
                                         std::optional<FileExportService> exporter = std::nullopt) const;
    // The same for the asset with this identifier; ProcessingError::unreadableFile(identifier)
    // when there is none, it is no Live Photo, or a resource is missing.
    LivePhotoComponents exportAssetComponents(const QString& assetIdentifier,
                                              std::optional<FileExportService> exporter = std::nullopt) const;

private:
    LivePhotoComponents writeResources(const PhotoAsset& asset, const QString& missingPath,
                                       const FileExportService& exporter) const;
    std::optional<LivePhotoComponents> fromMovie(const LivePhotoSourceItem& item, const QString& movie,
                                                 const FileExportService& exporter) const;

    std::shared_ptr<PhotoLibrary> m_library;
};
