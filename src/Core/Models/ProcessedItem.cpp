#include "Core/Models/ProcessedItem.h"
#include "Core/Models/RawValue.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"

#include <QFileInfo>

namespace ProcessedFileCategories {

QString rawValue(ProcessedFileCategory category)
{
    switch (category) {
    case ProcessedFileCategory::All:
        return QStringLiteral("all");
    case ProcessedFileCategory::Documents:
        return QStringLiteral("documents");
    case ProcessedFileCategory::Images:
        return QStringLiteral("images");
    case ProcessedFileCategory::Videos:
        return QStringLiteral("videos");
    case ProcessedFileCategory::Others:
        return QStringLiteral("others");
    }
    return {};
}

std::optional<ProcessedFileCategory> fromRawValue(QStringView raw)
{
    return caseForRawValue(
        allCases(), [](ProcessedFileCategory c) { return rawValue(c); }, raw);
}

const QList<ProcessedFileCategory>& allCases()
{
    static const QList<ProcessedFileCategory> cases{ProcessedFileCategory::All, ProcessedFileCategory::Documents,
                                                    ProcessedFileCategory::Images, ProcessedFileCategory::Videos,
                                                    ProcessedFileCategory::Others};
    return cases;
}

QString title(ProcessedFileCategory category)
{
    return AppLocalization::string(QStringLiteral("recent.filter.") + rawValue(category));
}

ProcessedFileCategory forPath(const QString& path)
{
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

} // namespace ProcessedFileCategories

namespace {
// The size of the item at `path`; 0 when it cannot be read.
qint64 sizeOnDisk(const QString& path)
{
    QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}
} // namespace

ProcessedItem::ProcessedItem(const QString& resultPath, const QString& toolID, const QDateTime& createdAt,
                             std::optional<qint64> fileSize)
    : m_fileName(QFileInfo(resultPath).fileName()), m_filePath(resultPath), m_toolID(toolID), m_createdAt(createdAt),
      m_storedFileSize(fileSize ? *fileSize : sizeOnDisk(resultPath))
{
}

void ProcessedItem::touch()
{
    if (m_context)
        m_context->markChanged(this);
    Q_EMIT changed();
}

void ProcessedItem::setFileName(const QString& value)
{
    if (m_fileName == value)
        return;
    m_fileName = value;
    touch();
}

void ProcessedItem::setFilePath(const QString& value)
{
    if (m_filePath == value)
        return;
    m_filePath = value;
    touch();
}

void ProcessedItem::setToolID(const QString& value)
{
    if (m_toolID == value)
        return;
    m_toolID = value;
    touch();
}

void ProcessedItem::setCreatedAt(const QDateTime& value)
{
    if (m_createdAt == value)
        return;
    m_createdAt = value;
    touch();
}

void ProcessedItem::setStoredFileSize(qint64 value)
{
    if (m_storedFileSize == value)
        return;
    m_storedFileSize = value;
    touch();
}

qint64 ProcessedItem::fileSize()
{
    if (m_storedFileSize >= 1)
        return m_storedFileSize;
    if (!isFileAvailable())
        return 0;
    const qint64 size = sizeOnDisk(m_filePath);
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
