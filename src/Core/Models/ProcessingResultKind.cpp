/*
 * Sorts an output path into a kind by its text alone. The extension is cut from the last component
 * and lower-cased, then compared with fixed lists; a path that matches none is Other.
 */
#include "Core/Models/ProcessingResultKind.h"

#include <QStringList>

namespace {

// The text after the last full stop of the last path component, lower-cased; empty when the
// component has no full stop.
QString lowerCasedExtension(const QString& path)
{
    QString p = path;
    // Trailing slashes would leave an empty last component: "/out/a.pdf/" is read as "a.pdf". The
    // size test keeps a lone "/" whole.
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    const QString component = p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = component.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return {};
    // A name ending in a full stop, such as "scan.", also gives an empty text, which forPath turns
    // into Other.
    return component.mid(dot + 1).toLower();
}

} // namespace

namespace ProcessingResultKinds {

ProcessingResultKind forPath(const QString& path)
{
    const QString ext = lowerCasedExtension(path);
    if (ext.isEmpty())
        return ProcessingResultKind::Other;
    static const QStringList images = {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
                                       QStringLiteral("heic"), QStringLiteral("gif")};
    static const QStringList videos = {QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    static const QStringList audio = {QStringLiteral("m4a"), QStringLiteral("mp3"), QStringLiteral("wav")};
    if (images.contains(ext))
        return ProcessingResultKind::Image;
    if (ext == u"pdf")
        return ProcessingResultKind::PDF;
    if (videos.contains(ext))
        return ProcessingResultKind::Video;
    if (audio.contains(ext))
        return ProcessingResultKind::Audio;
    return ProcessingResultKind::Other;
}

} // namespace ProcessingResultKinds
