#include "Shared/ByteCountFormatter.h"

#include "Core/Localization/AppLocalization.h"

#include <QFileInfo>
#include <QLocale>

#include <algorithm>

namespace {

// Below the first unit the figure is a count of bytes, whose word the locale's own data gets
// wrong ("1 bytes", and "byte" in Traditional Chinese): the tables give it.
QString sizeText(qint64 bytes, qint64 unit, QLocale::DataSizeFormats format)
{
    const qint64 count = std::max<qint64>(bytes, 0);
    if (count < unit)
        return AppLocalization::formatCount(count, L10N_KEY("bytes.one.format"), L10N_KEY("bytes.format"), {count});
    return AppLocalization::selectedLocale().formattedDataSize(count, 1, format);
}

} // namespace

QString ByteCountFormatter::fileString(qint64 bytes)
{
    // GLib's file sizes (and so the file manager's) use powers of 1000 with one decimal.
    return sizeText(bytes, 1000, QLocale::DataSizeSIFormat);
}

QString ByteCountFormatter::memoryString(qint64 bytes)
{
    return sizeText(bytes, 1024, QLocale::DataSizeTraditionalFormat);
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
