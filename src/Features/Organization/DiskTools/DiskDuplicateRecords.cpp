/*
 * Turns what a folder scan reports into records for the duplicate finder, using display text as
 * file ids and keeping the native path for the identity.
 */
#include "Features/Organization/DiskTools/DiskDuplicateRecords.h"

#include <QFile>

QString diskDisplayPath(const QByteArray& nativePath)
{
    const QString decoded = QFile::decodeName(nativePath);
    // Encoding the text again must give the same bytes; otherwise decoding lost something.
    if (QFile::encodeName(decoded) == nativePath)
        return decoded;
    return QString::fromLatin1(nativePath.toPercentEncoding("/ "));
}

DiskFileItem DiskFileItem::fromScan(const QByteArray& nativePath, const QByteArray& nativeName, const struct stat& info)
{
    DiskFileItem item;
    item.id = diskDisplayPath(nativePath);
    item.path = item.id;
    item.name = diskDisplayPath(nativeName);
    item.size = qint64(info.st_size);
    // Nanoseconds are cut to whole milliseconds: 5 s and 7,900,000 ns give 5007.
    item.modificationDate =
        QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000);
    item.linkCount = qint64(info.st_nlink);
    item.identity = ScannedFileIdentity::fromStat(nativePath, info);
    return item;
}
