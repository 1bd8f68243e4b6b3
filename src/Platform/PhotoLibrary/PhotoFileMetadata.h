#pragma once

#include "Platform/PhotoLibrary/PhotoMediaKind.h"
#include "Platform/PhotoLibrary/PhotoDateSource.h"

#include <QDateTime>
#include <QString>

#include <optional>

// What the photo library knows about one image or video file, read from its metadata and its
// name without decoding pixels: images through their header and EXIF (exiv2, libheif for
// HEIC), videos through FFmpeg's container reader.
struct PhotoFileMetadata {
    PhotoMediaKind kind = PhotoMediaKind::photo;
    // 0 when unknown. Images as stored (the EXIF orientation not applied); videos as shown,
    // the track's quarter turn applied so that a portrait phone movie reads portrait.
    int pixelWidth = 0;
    int pixelHeight = 0;
    // The moment of capture from the metadata, else from the file's name, else the file's
    // modification time; invalid for an image file that cannot be read at all.
    QDateTime creationDate;
    PhotoDateSource dateSource = PhotoDateSource::fileTime;
    // Whether the file is a picture or movie the program can show: an image whose pixels
    // decode (a header alone is not enough), a movie with a video stream and a duration. Files that are not are
    // kept out of the library's listing.
    bool decodable = false;
    std::optional<double> durationSeconds; // videos that can be read
    QString burstId;                       // empty when not part of a burst
    QString contentIdentifier;             // ties a Live Photo's still and movie; empty when none
    bool isSelfPortrait = false;
    bool isScreenshot = false;
    bool isScreenRecording = false;

    // Reads one file. Damaged or hostile files give what could be read (at worst no size and
    // no date from their metadata); never throws.
    static PhotoFileMetadata read(const QString& path);

    // By extension: JPEG, PNG, HEIC/HEIF, GIF, WebP and TIFF images; MP4, MOV and M4V videos.
    static bool isImageFileName(const QString& fileName);
    static bool isVideoFileName(const QString& fileName);

    // File-name rules, given the name without its extension.
    static bool isScreenshotName(const QString& baseName);
    static bool isScreenRecordingName(const QString& baseName);
    // The burst of "…_BURST<number>…" names: the number, or the part before the marker when
    // there is none. Empty for other names.
    static QString burstIdFromName(const QString& baseName);

    // The capture time a camera, phone or screenshot tool wrote into a file name
    // ("IMG_20240102_030405", "Screenshot 2024-01-02 at 10.11.12", "截屏2026-11-02 10.11.12"…),
    // in local time unless the naming is known to use UTC; invalid for other names and for
    // fields that make no real date or a date in the future.
    static QDateTime dateFromName(const QString& baseName);

    // Whether a camera lens model names a front camera ("iPhone 12 front camera 2.87mm f/2.2",
    // "iPhone XS front TrueDepth camera 2.87mm f/2.2").
    static bool namesFrontCamera(const QString& lensModel);
};
