/*
 * Copies a list of pictures and movies into the library folder as one operation. save() first
 * sifts the paths, then makes sure the folder exists, and only then copies file after file through
 * copyIntoFolder(), so unusable input is turned away before anything is written. Each copy grows
 * in a temporary file and gets its final name by a rename. The first copy that fails undoes the
 * earlier ones; after a full run the shared library is refreshed.
 */
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"
#include "Core/Services/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {
// Goes by the suffix alone and ignores case, so CLIP.MOV counts as a video without being opened.
bool isVideo(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    return suffix == u"mp4" || suffix == u"mov" || suffix == u"m4v";
}

// Decodes the image at a small size: enough to know the whole file is an image (HEIF
// included), without the memory of a full decode where the format can scale while reading.
bool decodesAsImage(const QString& path)
{
    return SharedImageProcessingContext::downsampledImage(path, 64).has_value();
}

// Copies one file into the folder under a free name; the copy appears complete or not at all.
QString copyIntoFolder(const QString& sourcePath, const QDir& folder, QString* error)
{
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly)) {
        *error = source.errorString() + QStringLiteral(": ") + sourcePath;
        return {};
    }
    // Made in the target folder itself, so the later rename stays within one file system. An early
    // return below lets the destructor delete the partial copy.
    QTemporaryFile temporary(folder.filePath(QStringLiteral(".tolvane-save-XXXXXX")));
    if (!temporary.open()) {
        *error = temporary.errorString() + QStringLiteral(": ") + folder.path();
        return {};
    }
    QByteArray chunk;
    while (!(chunk = source.read(1 << 20)).isEmpty()) {
        if (temporary.write(chunk) != chunk.size()) {
            *error = temporary.errorString() + QStringLiteral(": ") + folder.path();
            return {};
        }
    }
    // read() gives an empty chunk at the end of the file and on an error alike; error() tells a
    // full copy from a cut one.
    if (source.error() != QFileDevice::NoError) {
        *error = source.errorString() + QStringLiteral(": ") + sourcePath;
        return {};
    }
    // flush() hands Qt's buffer to the system and fsync() then puts it on disk, so the final name
    // does not appear before the contents are stored.
    if (!temporary.flush() || ::fsync(temporary.handle()) != 0) {
        *error = temporary.errorString() + QStringLiteral(": ") + folder.path();
        return {};
    }
    temporary.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                             | QFileDevice::ReadOther);
    // The library falls back to the file time for the date taken; keep the original's.
    temporary.setFileTime(QFileInfo(source).lastModified(), QFileDevice::FileModificationTime);
    temporary.close();

    const QFileInfo sourceInfo(sourcePath);
    for (int attempt = 1;; ++attempt) {
        const QString target = folder.filePath(FileOperations::numberedName(sourceInfo.fileName(), attempt));
        // Only a taken name moves on to the next number: with the names for 1 and 2 in use,
        // attempt 3 is tried. Any other failure ends the copy.
        const int failure = FileOperations::renameNoReplace(temporary.fileName(), target);
        if (failure == 0)
            return target;
        if (failure != EEXIST) {
            *error = FileSystemError::describe(failure) + QStringLiteral(": ") + target;
            return {};
        }
    }
}

PhotoLibrarySaveResult failure(const QString& message)
{
    PhotoLibrarySaveResult result;
    result.errorMessage = message;
    return result;
}
} // namespace

PhotoLibrarySaveResult PhotoLibrarySaver::save(const QStringList& paths)
{
    if (paths.isEmpty())
        return failure(ProcessingError::noInput().errorDescription());
    QStringList saveable;
    for (const QString& path : paths) {
        // Files that are neither are dropped without an error: three paths with one broken picture
        // can still give success, with a savedCount of 2.
        if (isVideo(path) || decodesAsImage(path))
            saveable << path;
    }
    if (saveable.isEmpty())
        return failure(ProcessingError::mediaNotAvailable().errorDescription());

    const QString folderPath = libraryFolder();
    if (folderPath.isEmpty() || !QDir().mkpath(folderPath)) {
        const QFileInfo info(folderPath);
        const QString reason = info.exists() && !info.isDir() ? FileSystemError::describe(ENOTDIR)
                                                              : ProcessingError::unableToWrite().errorDescription();
        return failure(reason + QStringLiteral(": ") + folderPath);
    }
    const QDir folder(folderPath);

    PhotoLibrarySaveResult result;
    for (const QString& path : saveable) {
        QString error;
        const QString saved = copyIntoFolder(path, folder, &error);
        if (saved.isEmpty()) {
            // savedPaths holds only names this call created, so the rollback leaves older library
            // files alone.
            for (const QString& done : std::as_const(result.savedPaths))
                QFile::remove(done);
            return failure(error);
        }
        result.savedPaths << saved;
    }
    result.success = true;
    result.savedCount = int(result.savedPaths.size());
    // The photo tools list the new files at once, not only after their next look at the folder.
    if (const std::shared_ptr<PhotoLibrary> library = PhotoLibrary::shared())
        library->refresh();
    return result;
}
