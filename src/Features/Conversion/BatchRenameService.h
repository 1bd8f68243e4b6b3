#pragma once

#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

enum class BatchRenameMode { Sequence, PrefixSuffix, FindReplace };

namespace BatchRenameModes {
QString rawValue(BatchRenameMode mode); // "序列编号", "保留原名", "查找替换"
std::optional<BatchRenameMode> fromRawValue(QStringView raw);
const QList<BatchRenameMode>& allCases();
} // namespace BatchRenameModes

struct BatchRenameConfiguration {
    BatchRenameMode mode = BatchRenameMode::Sequence;
    QString prefix = QStringLiteral("文件");
    bool includeDate = true;
    qint64 startAt = 1;
    qint64 digits = 4;
    QString prefixText;
    QString suffixText;
    bool includeDateInOriginal = false;
    QString findText;
    QString replaceText;
    QDateTime date = QDateTime::currentDateTime();

    friend bool operator==(const BatchRenameConfiguration&, const BatchRenameConfiguration&) = default;
};

// Names files by one rule and writes copies under the new names into a fresh
// "renamed-<UUID>" folder; the picked files are never renamed, moved or changed.
class BatchRenameService {
public:
    explicit BatchRenameService(FileExportService exporter);

    // One new name per path, from the paths' last components only. Throws
    // ProcessingError::noInput for no paths, a sequence starting below 1 or one whose last
    // number would pass the 64-bit range.
    static QStringList previewNames(const QStringList& paths, const BatchRenameConfiguration& config);
    // The copies, in input order. A name that is empty, ".", ".." or holds "/" or NUL, a taken
    // name, or an unreadable input throws ProcessingError::unreadableFile of that input; the
    // copies made before stay. A link is copied as a link. Each copy appears under its name
    // only when complete. Cancelling removes the folder and throws OperationCancelled.
    QStringList rename(const QStringList& paths, const BatchRenameConfiguration& config,
                       const CancellationToken& cancel = {}) const;

    // The base name and the extension as the rules split a file name ("archive.tar" and
    // "gz"; ".profile" and none).
    static std::pair<QString, QString> splitName(const QString& fileName);

private:
    FileExportService m_exporter;
};
