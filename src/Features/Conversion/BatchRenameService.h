#pragma once

#include "Core/Models/RawValue.h"
#include "Core/Services/CancellationToken.h"
#include "Core/Services/FileExportService.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

enum class BatchRenameMode { Sequence, PrefixSuffix, FindReplace };

struct BatchRenameModes : EnumRawValues<BatchRenameModes, BatchRenameMode> {
    static constexpr EnumText<BatchRenameMode> rawValues[] = {
        {BatchRenameMode::Sequence, u"序列编号"},
        {BatchRenameMode::PrefixSuffix, u"保留原名"},
        {BatchRenameMode::FindReplace, u"查找替换"},
    };
};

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
    // Work done so far and in all: the bytes copied plus one for each file done; called on
    // the working thread, during a long copy too.
    using Progress = std::function<void(qint64 done, qint64 total)>;

    explicit BatchRenameService(FileExportService exporter);

    // One new name per path, from the paths' last components only. Throws
    // ProcessingError::noInput for no paths, a sequence starting below 1 or one whose last
    // number would pass the 64-bit range.
    static QStringList previewNames(const QStringList& paths, const BatchRenameConfiguration& config);
    // The copies, in input order. Every name is checked before anything is written: a name
    // that is not one usable file name (empty, ".", "..", holding "/" or NUL) or that two files
    // of the batch would both get throws ProcessingError::unreadableFile of the later input
    // with the reason. An input that cannot be read, or changes while it is copied, throws the
    // same for it. A link is copied as a link. The copies are written into a hidden folder that
    // takes its name only when all are whole; a write that fails throws unableToWrite naming the
    // output folder (saying so for a full disk). Cancel is looked at between steps of a copy; a
    // run that fails or is cancelled (throws OperationCancelled) leaves nothing.
    QStringList rename(const QStringList& paths, const BatchRenameConfiguration& config,
                       const CancellationToken& cancel = {}, const Progress& progress = {}) const;

    // For each name, the position of the first other name of the batch equal to it, or -1 when
    // it is the only one: two copies cannot share a name in one folder.
    static QList<qsizetype> clashes(const QStringList& names);
    // Whether a name can be written as one file inside the result folder.
    static bool isUsableName(const QString& name);

    // The base name and the extension as the rules split a file name ("archive.tar" and
    // "gz"; ".profile" and none).
    static std::pair<QString, QString> splitName(const QString& fileName);

private:
    FileExportService m_exporter;
};
