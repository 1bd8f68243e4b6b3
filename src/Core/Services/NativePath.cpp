/*
 * Turns URLs and path texts into the byte paths the file system knows, and byte paths back into
 * text for showing. Both ways to bytes first try the direct encoding and accept it when something
 * lies there; fromUrl hands over to fromText when nothing does. fromText then repairs a text
 * holding U+FFFD by listing folders from the root down, which needs an absolute path and gives up
 * at the first component without exactly one match.
 */
#include "Core/Services/NativePath.h"

#include <QFile>
#include <QList>

#include <dirent.h>
#include <sys/stat.h>

namespace {

bool nativePathExists(const QByteArray& path)
{
    // lstat rather than stat, so that a symbolic link whose target is gone still counts as
    // existing.
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0;
}

// The entries of `folder` whose names decode to `name`.
QList<QByteArray> entriesDecodingTo(const QByteArray& folder, const QString& name)
{
    QList<QByteArray> found;
    // An empty folder means the root, since fromText starts with nothing resolved and puts a slash
    // before each component.
    DIR* dir = ::opendir(folder.isEmpty() ? "/" : folder.constData());
    if (!dir)
        return found;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray entryName(entry->d_name);
        if (entryName != "." && entryName != ".." && QFile::decodeName(entryName) == name)
            found.append(entryName);
    }
    ::closedir(dir);
    return found;
}

} // namespace

QByteArray NativePath::fromUrl(const QUrl& url)
{
    if (!url.isLocalFile())
        return {};
    const QByteArray bytes = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    // A URL made from a path text that had already lost bytes names nothing: look for the file.
    if (nativePathExists(bytes))
        return bytes;
    return fromText(url.toLocalFile());
}

QByteArray NativePath::fromText(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (!path.contains(QChar::ReplacementCharacter) || nativePathExists(encoded) || !path.startsWith(u'/'))
        return encoded;
    // Walk down from the root, matching each lossy component against what its folder holds.
    QByteArray resolved;
    const QStringList parts = path.split(u'/', Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        const QByteArray direct = resolved + '/' + QFile::encodeName(part);
        if (!part.contains(QChar::ReplacementCharacter) || nativePathExists(direct)) {
            resolved = direct;
            continue;
        }
        const QList<QByteArray> matches = entriesDecodingTo(resolved, part);
        // "a\xE9" and "a\xE8" decode to the same text, so with two matches nothing tells which one
        // was meant.
        if (matches.size() != 1)
            return encoded;
        resolved += '/' + matches.first();
    }
    return resolved.isEmpty() ? encoded : resolved;
}

QString NativePath::display(const QByteArray& nativePath)
{
    return QFile::decodeName(nativePath);
}

QString NativePath::displayName(const QByteArray& nativePath)
{
    const qsizetype slash = nativePath.lastIndexOf('/');
    return QFile::decodeName(slash < 0 ? nativePath : nativePath.mid(slash + 1));
}
