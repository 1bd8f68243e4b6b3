/*
 * Keeps one produced file's record in step with its context and its views. The setters go through
 * `assign`, which writes only a differing value and then calls `touch`, so setting an equal value
 * is silent. Availability and category are worked out from the path at each call, while the size
 * is kept once a positive one is known.
 */
#include "Core/Models/ProcessedItem.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"

#include <QFileInfo>

QString ProcessedFileCategories::title(ProcessedFileCategory category)
{
    return AppLocalization::string(QStringLiteral("recent.filter.") + rawValue(category));
}

ProcessedFileCategory ProcessedFileCategories::forPath(const QString& path)
{
    // Only the text after the last dot counts: "scan.v2.PDF" gives "pdf" and so Documents. A name
    // without a dot gives an empty text and ends at Others.
    const QString extension = QFileInfo(path).suffix().toLower();
    if (extension == u"pdf")
        return ProcessedFileCategory::Documents;
    static const QStringList images{QStringLiteral("jpg"),  QStringLiteral("jpeg"), QStringLiteral("png"),
                                    QStringLiteral("heic"), QStringLiteral("gif"),  QStringLiteral("webp")};
    if (images.contains(extension))
        return ProcessedFileCategory::Images;
    static const QStringList videos{QStringLiteral("mp4"), QStringLiteral("mov"), QStringLiteral("m4v")};
    if (videos.contains(extension))
        return ProcessedFileCategory::Videos;
    return ProcessedFileCategory::Others;
}

namespace {
// The size of the item at `path`; 0 when it cannot be read.
qint64 sizeOnDisk(const QString& path)
{
    QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}
} // namespace

// The fields are initialised directly, so construction marks nothing as pending and emits no
// signal.
ProcessedItem::ProcessedItem(const QString& resultPath, const QString& toolID, const QDateTime& createdAt,
                             std::optional<qint64> fileSize)
    : m_fileName(QFileInfo(resultPath).fileName()), m_filePath(resultPath), m_toolID(toolID), m_createdAt(createdAt),
      m_storedFileSize(fileSize ? *fileSize : sizeOnDisk(resultPath))
{
}

void ProcessedItem::touch()
{
    // The context is told before the signal goes out, so a directly connected slot already finds
    // the change marked. A record without a context still signals.
    if (m_context)
        m_context->markChanged(this);
    Q_EMIT changed();
}

void ProcessedItem::setFileName(const QString& value)
{
    assign(m_fileName, value);
}

void ProcessedItem::setFilePath(const QString& value)
{
    assign(m_filePath, value);
}

void ProcessedItem::setToolID(const QString& value)
{
    assign(m_toolID, value);
}

void ProcessedItem::setCreatedAt(const QDateTime& value)
{
    assign(m_createdAt, value);
}

void ProcessedItem::setStoredFileSize(qint64 value)
{
    assign(m_storedFileSize, value);
}

qint64 ProcessedItem::fileSize()
{
    // A stored 0 counts as unknown, so an empty file is measured again at each call.
    if (m_storedFileSize >= 1)
        return m_storedFileSize;
    if (!isFileAvailable())
        return 0;
    const qint64 size = sizeOnDisk(m_filePath);
    // This may emit `changed`, so a view that reads the size can be told to redraw.
    setStoredFileSize(size);
    return size;
}

bool ProcessedItem::isFileAvailable() const
{
    return QFileInfo::exists(m_filePath);
}

ProcessedFileCategory ProcessedItem::category() const
{
    return ProcessedFileCategories::forPath(m_filePath);
}

bool ProcessedItem::isMediaFile() const
{
    const auto c = category();
    return c == ProcessedFileCategory::Images || c == ProcessedFileCategory::Videos;
}
