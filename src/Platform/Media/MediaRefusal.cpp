/*
 * Tests a file's extension and builds the errors for files a tool cannot use, each a standard
 * ProcessingError with a localized reason that shows the bare file name.
 */
#include "Platform/Media/MediaRefusal.h"

#include "Core/Localization/AppLocalization.h"

#include <QFileInfo>

namespace MediaRefusal {

bool takes(const QString& path, const QStringList& extensions)
{
    // Just the part after the last dot counts, so "a.b.MP4" is looked up as "mp4".
    return extensions.contains(QFileInfo(path).suffix().toLower());
}

ProcessingError containerNotTaken(const QString& path, const QStringList& extensions, const QStringList& names)
{
    QStringList kinds;
    for (const QString& extension : extensions)
        kinds.append(extension.toUpper());
    // With several refused files their names are listed, but the error itself still carries the
    // single path.
    const QString shown = names.isEmpty() ? QFileInfo(path).fileName() : names.join(QStringLiteral(", "));
    return ProcessingError::unreadableFile(path).withReason(AppLocalization::format(
        QStringLiteral("media-refusal.container-not-taken"), {shown, kinds.join(QStringLiteral(", "))}));
}

ProcessingError noVideo(const QString& path)
{
    return ProcessingError::unreadableFile(path).withReason(
        AppLocalization::format(QStringLiteral("media-refusal.no-video"), {QFileInfo(path).fileName()}));
}

ProcessingError noSound(const QString& path)
{
    return ProcessingError::invalidVideoRange().withReason(
        AppLocalization::format(QStringLiteral("media-refusal.no-sound"), {QFileInfo(path).fileName()}));
}

} // namespace MediaRefusal
