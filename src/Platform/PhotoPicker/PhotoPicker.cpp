/*
 * Wraps files and library assets as photo items and routes the answer to a pick or drop to the
 * screen's handlers. Both routes share one answer step, which passes on either a refusal or a
 * non-empty list. Items hold only a path or an asset identifier and read nothing until copyTo
 * runs, so a photo that has vanished since the pick shows up there as an empty result.
 */
#include "Platform/PhotoPicker/PhotoPicker.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/PhotoLibrary/PhotoLibrary.h"

#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QSaveFile>

PhotoPickerResult PhotoPicker::itemsFromPaths(const QStringList& paths, int maximum)
{
    PhotoPickerResult result;
    // The limit itself is allowed: with a maximum of 3, three paths give three items, while four
    // give a refusal and no items.
    if (paths.size() > maximum) {
        result.refusal = AppLocalization::format(QStringLiteral("photo-picker.too-many"), {qlonglong(maximum)});
        return result;
    }
    for (const QString& path : paths)
        result.items.append(std::make_shared<FilePhotoPickerItem>(path));
    return result;
}

namespace {

void answerHandlers(const PhotoPickerResult& result, const PhotoPickerHandlers& handlers)
{
    // A refusal wins over items: they are not loaded even when no refuse handler is set.
    if (result.refusal) {
        if (handlers.refuse)
            handlers.refuse(*result.refusal);
        return;
    }
    if (!result.items.isEmpty() && handlers.load)
        handlers.load(result.items);
}

} // namespace

void PhotoPicker::pickFor(PhotoPicker* picker, QObject* receiver, int maximum, PhotoPickerHandlers handlers)
{
    if (!picker)
        return;
    // The guard turns null when the receiver is destroyed, so handlers that captured a closed
    // screen are not run. A receiver that is null from the start drops the answer too.
    picker->pick(maximum, [guard = QPointer<QObject>(receiver),
                           handlers = std::move(handlers)](const PhotoPickerResult& result) {
        if (guard)
            answerHandlers(result, handlers);
    });
}

void PhotoPicker::pickOneFor(PhotoPicker* picker, QObject* receiver,
                             std::function<void(const PhotoPickerItemPtr&)> load,
                             std::function<void(const ProcessingError&)> fail)
{
    // items.first() relies on answerHandlers calling load only for a non-empty list. The null
    // checks there see these lambdas, not the functions inside them, so callers must pass both
    // load and fail.
    pickFor(picker, receiver, 1,
            {[load = std::move(load)](const QList<PhotoPickerItemPtr>& items) { load(items.first()); },
             [fail = std::move(fail)](const QString& refusal) {
                 fail(ProcessingError::mediaNotAvailable().withReason(refusal));
             }});
}

QString PhotoPicker::singlePhotoTitle(bool replacing)
{
    return AppLocalization::string(replacing ? QStringLiteral("image-compress.replace")
                                             : QStringLiteral("image-compress.select"));
}

void PhotoPicker::dropFor(const QStringList& paths, int maximum, const PhotoPickerHandlers& handlers)
{
    // The handlers run before this returns, so there is no receiver guard as in pickFor.
    if (!paths.isEmpty())
        answerHandlers(itemsFromPaths(paths, maximum), handlers);
}

QStringList PhotoPicker::imageNameFilters()
{
    static const QStringList patterns{QStringLiteral("*.jpg"),  QStringLiteral("*.jpeg"), QStringLiteral("*.png"),
                                      QStringLiteral("*.heic"), QStringLiteral("*.heif"), QStringLiteral("*.webp"),
                                      QStringLiteral("*.tif"),  QStringLiteral("*.tiff"), QStringLiteral("*.bmp"),
                                      QStringLiteral("*.gif")};
    // Upper-case copies let IMG.JPG match where filters are case-sensitive. The loop walks the
    // untouched list while appending to the copy, turning 10 patterns into 20.
    QStringList withUpper = patterns;
    for (const QString& p : patterns)
        withUpper << p.toUpper();
    return withUpper;
}

QStringList PhotoPicker::videoNameFilters()
{
    static const QStringList patterns{QStringLiteral("*.mp4"), QStringLiteral("*.mov"),  QStringLiteral("*.m4v"),
                                      QStringLiteral("*.mkv"), QStringLiteral("*.webm"), QStringLiteral("*.avi")};
    QStringList withUpper = patterns;
    for (const QString& p : patterns)
        withUpper << p.toUpper();
    return withUpper;
}

LibraryAssetPickerItem::LibraryAssetPickerItem(std::shared_ptr<PhotoLibrary> library, QString assetIdentifier,
                                               QString displayName)
    : m_library(std::move(library)), m_assetIdentifier(std::move(assetIdentifier)),
      m_displayName(std::move(displayName))
{
}

std::optional<qint64> LibraryAssetPickerItem::copyTo(const QString& destination) const
{
    if (!m_library)
        return std::nullopt;
    // The asset is looked up again at copy time, so one deleted since the pick ends here with no
    // result.
    const QList<PhotoAsset> assets = m_library->fetchAssets(QStringList{m_assetIdentifier});
    if (assets.isEmpty())
        return std::nullopt;
    for (const PhotoAssetResource& resource : m_library->resources(assets.first())) {
        // The first photo or full-size photo in the library's order decides the outcome; if
        // writing it fails, later resources are not tried.
        if (resource.type != PhotoAssetResourceType::photo && resource.type != PhotoAssetResourceType::fullSizePhoto)
            continue;
        try {
            m_library->writeResource(assets.first(), resource, destination);
        } catch (const PhotoLibraryError&) {
            return std::nullopt;
        }
        // QFileInfo gives 0 for a missing file, so a missing and an empty copy both count as
        // failure.
        const qint64 size = QFileInfo(destination).size();
        return size > 0 ? std::optional<qint64>(size) : std::nullopt;
    }
    return std::nullopt;
}

QString FilePhotoPickerItem::displayName() const
{
    return QFileInfo(m_path).fileName();
}

std::optional<qint64> FilePhotoPickerItem::copyTo(const QString& destination) const
{
    QFile source(m_path);
    // The isFile test comes first so that a folder or a named pipe, whose opening could block, is
    // never opened.
    if (!QFileInfo(m_path).isFile() || !source.open(QIODevice::ReadOnly))
        return std::nullopt;
    // QSaveFile writes to a temporary file and replaces the destination only on commit, so each
    // early return below leaves the destination as it was.
    QSaveFile target(destination);
    if (!target.open(QIODevice::WriteOnly))
        return std::nullopt;
    qint64 total = 0;
    QByteArray chunk;
    for (;;) {
        // Reading 1 MiB at a time bounds memory: a 2.5 MiB file takes two full chunks, a half one
        // and an empty read that ends the loop.
        chunk = source.read(1 << 20);
        if (chunk.isEmpty())
            break;
        if (target.write(chunk) != chunk.size())
            return std::nullopt; // the unfinished copy goes with `target`
        total += chunk.size();
    }
    // An empty read means either the end or an error, so the error is checked here. commit() stays
    // last, so a failed or empty read never replaces the destination.
    if (source.error() != QFileDevice::NoError || total == 0 || !target.commit())
        return std::nullopt;
    return total;
}
