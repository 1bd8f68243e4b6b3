/*
 * Feeds a folder tree into one SHA-256 hash, depth first, each entry adding its path and metadata
 * before its content or children.
 */
#include "Support/TreeDigest.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace {

void addEntry(QCryptographicHash& hash, const QString& root, const QString& path)
{
    struct stat info {};
    const QByteArray encoded = QFile::encodeName(path);
    // `lstat` describes a link itself, not its target. An entry that is gone adds a marker and its
    // path, so even a missing root yields a digest.
    if (::lstat(encoded.constData(), &info) != 0) {
        hash.addData("missing:");
        hash.addData(QDir(root).relativeFilePath(path).toUtf8());
        return;
    }
    hash.addData(QDir(root).relativeFilePath(path).toUtf8());
    hash.addData(QByteArray::number(qint64(info.st_mode)));
    hash.addData(QByteArray::number(qint64(info.st_mtim.tv_sec)) + '.'
                 + QByteArray::number(qint64(info.st_mtim.tv_nsec)));
    if (S_ISLNK(info.st_mode)) {
        hash.addData(QFile::symLinkTarget(path).toUtf8());
    } else if (S_ISREG(info.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            hash.addData(file.readAll());
    } else if (S_ISDIR(info.st_mode)) {
        // Sorting by name fixes the order of hashing; otherwise the same tree could give different
        // digests. System entries include broken links.
        const QStringList names =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names)
            addEntry(hash, root, path + u'/' + name);
    }
}

} // namespace

QByteArray treeDigest(const QString& root)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    addEntry(hash, root, root);
    return hash.result().toHex();
}

// Returns the 32 raw bytes, unlike `treeDigest`, which returns 64 hex characters.
QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
                                          : QByteArray();
}
