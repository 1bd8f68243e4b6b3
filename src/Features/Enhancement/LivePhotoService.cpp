/*
 * Copies or writes a Live Photo's still and movie into the output folder and reports their paths
 * and sizes. The picked-item entry point tries one source after another, and a source that throws
 * or finds nothing mostly just hands over to the next. Each attempt works the same way: it
 * reserves unique names, places the files, registers them with a local guard, and ends in
 * `components`, which measures both files and releases the guard. Leaving an attempt before that
 * point, by return or by exception, deletes what the guard holds.
 */
#include "Features/Enhancement/LivePhotoService.h"

#include "Core/Services/FileSystemError.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/SteadyFileReader.h"
#include "Features/Enhancement/VideoMediaExportService.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace {

// Stands where an error expects a path, for failures that have no identifier to name.
const QString kMissingLivePhoto = QStringLiteral("live-photo");

// The files one attempt placed in the output folder; unless the attempt succeeds they go again,
// so a failure part-way leaves nothing of it behind.
class PlacedFiles {
public:
    PlacedFiles() = default;
    // Not copyable: two guards holding the same paths would each delete them, and `keep` on one
    // would not stop the other.
    PlacedFiles(const PlacedFiles&) = delete;
    PlacedFiles& operator=(const PlacedFiles&) = delete;
    // Runs on an early return as well as while an exception unwinds. After `keep` the list is
    // empty and nothing is deleted.
    ~PlacedFiles()
    {
        for (const QString& path : m_paths)
            QFile::remove(path);
    }
    void add(const QString& path) { m_paths.append(path); }
    void keep() { m_paths.clear(); }

private:
    QStringList m_paths;
};

// `live()` is called only when no exporter was passed, and its error goes straight to the caller
// of `resolved`.
FileExportService resolved(const std::optional<FileExportService>& exporter)
{
    return exporter ? *exporter : FileExportService::live();
}

// Copies `source` to the new file `destination`: an unreadable source (gone, no regular file,
// changed while read) is the source's fault, anything else the output folder's.
void placeCopy(const QString& source, const QString& destination, PlacedFiles& placed)
{
    // Only FileSystemError is translated; other exceptions pass through unchanged. The new error
    // names the folder, so a failed copy to "/out/a.mov" reports "/out" with the system's error
    // number.
    try {
        SteadyFileReader::copyFile(source, destination);
    } catch (const FileSystemError& e) {
        throw ProcessingError::unableToWriteTo(QFileInfo(destination).path(), e.errorNumber());
    }
    placed.add(destination);
}

// A file that cannot be found counts as 0 bytes, so measuring never turns a finished split into a
// failure.
qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

// The last step of a successful attempt. It must come after both files are placed, since it gives
// up the guard's hold on them.
LivePhotoComponents components(const QString& still, const QString& movie, PlacedFiles& placed)
{
    // The still's size is read first, then the movie's.
    LivePhotoComponents result{still, movie, sizeOf(still), sizeOf(movie)};
    // From here the files belong to the caller, who has to delete them if they are not wanted.
    placed.keep();
    return result;
}

// Takes what follows the last dot and leaves its case alone: "IMG_1.HEIC" gives "HEIC", while
// "clip" has no suffix and gives the fallback.
QString extensionOf(const QString& fileName, const QString& fallback)
{
    const QString suffix = QFileInfo(fileName).suffix();
    return suffix.isEmpty() ? fallback : suffix;
}

// Only the path's suffix is lowercased, so the listed extensions must be lowercase themselves:
// "A.MOV" matches "mov" but would not match "MOV".
bool hasExtension(const QString& path, std::initializer_list<const char*> extensions)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    for (const char* extension : extensions)
        if (suffix == QLatin1String(extension))
            return true;
    return false;
}

// The movie's frame at 0 s, a "video-frame" JPEG in the same folder.
QString frameStill(const QString& movie, const FileExportService& exporter)
{
    return VideoMediaExportService(exporter).exportFrame(movie, VideoFrameRequest{0});
}

// Turns an exception into an empty result, so callers test for one kind of absence. `T` appears
// only in the return type and must be named at the call.
template <typename T, typename Load>
std::optional<T> loaded(Load load)
{
    try {
        return load();
    } catch (...) {
        return std::nullopt;
    }
}

bool isPhotoResource(PhotoAssetResourceType type)
{
    return type == PhotoAssetResourceType::photo || type == PhotoAssetResourceType::fullSizePhoto;
}

bool isPairedVideoResource(PhotoAssetResourceType type)
{
    return type == PhotoAssetResourceType::pairedVideo || type == PhotoAssetResourceType::fullSizePairedVideo;
}

} // namespace

LivePhotoService::LivePhotoService(std::shared_ptr<PhotoLibrary> library) : m_library(std::move(library)) {}

LivePhotoComponents LivePhotoService::exportComponents(const LivePhotoSourceItem& item,
                                                       std::optional<FileExportService> exporter) const
{
    // Resolved outside the try blocks below: an output folder that cannot be had ends the call at
    // once instead of looking like a failed source.
    const FileExportService output = resolved(exporter);

    // Two outcomes lead on to the next source: an empty result, when the bundle has no movie, and
    // an exception, when a copy or the frame fails.
    if (const auto bundle = loaded<QString>([&] { return item.bundlePath(); })) {
        try {
            if (auto result = extractComponents(*bundle, output))
                return *result;
        } catch (...) {
            // The next source may still have it.
        }
    }
    if (const auto livePhoto = loaded<PhotoAsset>([&] { return item.livePhoto(); })) {
        try {
            return exportComponents(*livePhoto, output);
        } catch (...) {
        }
    }
    // Not wrapped in a try, unlike the sources before it, so the error of a failed movie copy
    // reaches the caller. An empty result, with neither picture nor frame, still falls through to
    // the identifier.
    if (const auto movie = loaded<QString>([&] { return item.moviePath(); })) {
        if (auto result = fromMovie(item, *movie, output))
            return *result;
    }
    const auto identifier = loaded<QString>([&] { return item.itemIdentifier(); });
    if (!identifier)
        throw ProcessingError::unreadableFile(kMissingLivePhoto);
    // Whatever goes wrong in this last source, a failed library write included, is reported as an
    // unreadable asset; the underlying error is dropped.
    try {
        return exportAssetComponents(*identifier, output);
    } catch (...) {
        throw ProcessingError::unreadableFile(*identifier);
    }
}

std::optional<LivePhotoComponents> LivePhotoService::fromMovie(const LivePhotoSourceItem& item, const QString& movie,
                                                               const FileExportService& exporter) const
{
    // Declared before the first copy so that each exit below cleans up.
    PlacedFiles placed;
    const QString movieCopy =
        exporter.uniqueFilePath(QStringLiteral("live-photo-video"), extensionOf(movie, QStringLiteral("mov")));
    // A movie that cannot be placed ends the whole split: no later source is tried.
    placeCopy(movie, movieCopy, placed);

    std::optional<QString> still;
    const auto data = loaded<QByteArray>([&] { return item.imageData(); });
    // Empty data is treated like no picture; otherwise a zero-byte still would be written and the
    // frame never tried.
    if (data && !data->isEmpty()) {
        // The picture's bytes as they came, whatever their format.
        const QString path = exporter.uniqueFilePath(QStringLiteral("live-photo-still"), QStringLiteral("jpg"));
        try {
            ImageFileWriter::writeBytes(path, *data);
            placed.add(path);
            still = path;
        } catch (...) {
            // A still that could not be written is no still: the frame at 0 s stands in.
        }
    }
    if (!still) {
        try {
            // The frame is taken from the copy, so it belongs to the very movie that is returned.
            still = frameStill(movieCopy, exporter);
            placed.add(*still);
        } catch (...) {
        }
    }
    if (!still)
        return std::nullopt; // the copied movie goes with `placed`
    return components(*still, movieCopy, placed);
}

std::optional<LivePhotoComponents> LivePhotoService::extractComponents(const QString& bundlePath,
                                                                       std::optional<FileExportService> exporter) const
{
    const FileExportService output = resolved(exporter);
    const QFileInfo bundle(bundlePath);
    if (!bundle.exists())
        return std::nullopt;
    QStringList files;
    if (bundle.isDir()) {
        // Regular files only, in name order: a folder named "x.mov" or a pipe is no movie.
        for (const QFileInfo& entry :
             QDir(bundlePath).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name))
            files.append(entry.filePath());
    } else {
        // A single file goes through the same search as a folder: a lone "a.mov" is the movie and
        // gets a frame as its still, a lone "a.heic" yields nothing.
        files.append(bundlePath);
    }
    // The files form the outer loop, so their order decides and not that of the extensions: with
    // "a.mp4" and "b.mov" the movie is "a.mp4".
    auto first = [&files](std::initializer_list<const char*> extensions) -> std::optional<QString> {
        for (const QString& file : files)
            if (hasExtension(file, extensions))
                return file;
        return std::nullopt;
    };
    const std::optional<QString> movie = first({"mov", "mp4"});
    if (!movie)
        return std::nullopt;

    PlacedFiles placed;
    const QString movieCopy =
        output.uniqueFilePath(QStringLiteral("live-photo-video"), extensionOf(*movie, QStringLiteral("mov")));
    placeCopy(*movie, movieCopy, placed);
    QString still;
    if (const std::optional<QString> image = first({"heic", "jpg", "jpeg", "png"})) {
        still = output.uniqueFilePath(QStringLiteral("live-photo-still"), extensionOf(*image, QStringLiteral("jpg")));
        placeCopy(*image, still, placed);
    } else {
        // A frame that cannot be made throws here, and the guard removes the movie copy;
        // `fromMovie` returns an empty result in the same case.
        still = frameStill(movieCopy, output);
        placed.add(still);
    }
    return components(still, movieCopy, placed);
}

LivePhotoComponents LivePhotoService::exportComponents(const PhotoAsset& livePhoto,
                                                       std::optional<FileExportService> exporter) const
{
    return writeResources(livePhoto, kMissingLivePhoto, resolved(exporter));
}

LivePhotoComponents LivePhotoService::exportAssetComponents(const QString& assetIdentifier,
                                                            std::optional<FileExportService> exporter) const
{
    // Without a library the list is empty, which ends in the same error as an unknown identifier.
    const QList<PhotoAsset> assets =
        m_library ? m_library->fetchAssets(QStringList{assetIdentifier}) : QList<PhotoAsset>{};
    if (assets.isEmpty() || !assets.first().isLivePhoto())
        throw ProcessingError::unreadableFile(assetIdentifier);
    return writeResources(assets.first(), assetIdentifier, resolved(exporter));
}

LivePhotoComponents LivePhotoService::writeResources(const PhotoAsset& asset, const QString& missingPath,
                                                     const FileExportService& exporter) const
{
    const QList<PhotoAssetResource> resources = m_library ? m_library->resources(asset) : QList<PhotoAssetResource>{};
    // These point into `resources`, which must stay alive and unchanged until both writes are
    // done.
    const PhotoAssetResource* photo = nullptr;
    const PhotoAssetResource* video = nullptr;
    // The first match in the library's order is taken for each role; a full-size resource has no
    // precedence over a plain one.
    for (const PhotoAssetResource& resource : resources) {
        if (!photo && isPhotoResource(resource.type))
            photo = &resource;
        if (!video && isPairedVideoResource(resource.type))
            video = &resource;
    }
    // Both are required before anything is written. This also covers a null library, whose
    // resource list is empty, so `m_library` can be dereferenced below.
    if (!photo || !video)
        throw ProcessingError::unreadableFile(missingPath);
    PlacedFiles placed;
    const QString still = exporter.uniqueFilePath(QStringLiteral("live-photo-still"),
                                                  extensionOf(photo->originalFilename, QStringLiteral("jpg")));
    const QString movie = exporter.uniqueFilePath(QStringLiteral("live-photo-video"),
                                                  extensionOf(video->originalFilename, QStringLiteral("mov")));
    m_library->writeResource(asset, *photo, still);
    placed.add(still);
    // If this write throws, the still registered just above is deleted with the guard.
    m_library->writeResource(asset, *video, movie);
    placed.add(movie);
    return components(still, movie, placed);
}
