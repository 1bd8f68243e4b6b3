#include "Shared/ByteCountFormatter.h"

#include "Core/Localization/AppLocalization.h"

#include <QFileInfo>
#include <QLocale>

QString ByteCountFormatter::fileString(qint64 bytes)
{
    // GLib's file sizes (and so the file manager's) use powers of 1000 with one decimal.
    return AppLocalization::selectedLocale().formattedDataSize(std::max<qint64>(bytes, 0), 1,
                                                               QLocale::DataSizeSIFormat);
}

QString ByteCountFormatter::memoryString(qint64 bytes)
{
    return AppLocalization::selectedLocale().formattedDataSize(std::max<qint64>(bytes, 0), 1,
                                                               QLocale::DataSizeTraditionalFormat);
}

qint64 ByteCountFormatter::fileSize(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

QString ByteCountFormatter::fileSizeString(const QString& path)
{
    return fileString(fileSize(path));
}
