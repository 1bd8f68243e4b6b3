#include "Features/Conversion/BatchRenameService.h"

#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <unistd.h>

namespace {

const QString renameDefaultWord = QStringLiteral("文件");

bool isSingleRenameName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

} // namespace

QString BatchRenameModes::rawValue(BatchRenameMode mode)
{
    switch (mode) {
    case BatchRenameMode::Sequence:
        return QStringLiteral("序列编号");
    case BatchRenameMode::PrefixSuffix:
        return QStringLiteral("保留原名");
    case BatchRenameMode::FindReplace:
        return QStringLiteral("查找替换");
    }
    return {};
}

std::optional<BatchRenameMode> BatchRenameModes::fromRawValue(QStringView raw)
{
    for (BatchRenameMode mode : allCases())
        if (rawValue(mode) == raw)
            return mode;
    return std::nullopt;
}

const QList<BatchRenameMode>& BatchRenameModes::allCases()
{
    static const QList<BatchRenameMode> cases = {BatchRenameMode::Sequence, BatchRenameMode::PrefixSuffix,
                                                 BatchRenameMode::FindReplace};
    return cases;
}

BatchRenameService::BatchRenameService(FileExportService exporter)
    : m_exporter(std::move(exporter))
{
}

std::pair<QString, QString> BatchRenameService::splitName(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(u'.');
    if (dot <= 0 || dot == fileName.size() - 1)
        return {fileName, {}};
    return {fileName.left(dot), fileName.mid(dot + 1)};
}

QStringList BatchRenameService::previewNames(const QStringList& paths, const BatchRenameConfiguration& config)
{
    if (paths.isEmpty())
        throw ProcessingError::noInput();
    if (config.mode == BatchRenameMode::Sequence
        && (config.startAt < 1 || config.startAt > std::numeric_limits<qint64>::max() - (paths.size() - 1)))
        throw ProcessingError::noInput();
    const QString dateText = config.date.toString(QStringLiteral("yyyy-MM-dd"));
    const int width = int(std::clamp<qint64>(config.digits, 1, 8));
    QString word = config.prefix.trimmed();
    if (word.isEmpty())
        word = renameDefaultWord;
    // Canonically equal texts match whichever way they were composed.
    const QString find = config.findText.normalized(QString::NormalizationForm_C);
    const QString replacement = config.replaceText.normalized(QString::NormalizationForm_C);

    QStringList names;
    names.reserve(paths.size());
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const auto [base, extension] = splitName(QFileInfo(paths[i]).fileName());
        const QString extensionPart = extension.isEmpty() ? QString() : u'.' + extension;
        QString name;
        switch (config.mode) {
        case BatchRenameMode::Sequence:
            name = word + (config.includeDate ? u'-' + dateText : QString()) + u'-'
                + QStringLiteral("%1").arg(config.startAt + i, width, 10, QLatin1Char('0'));
            break;
        case BatchRenameMode::PrefixSuffix:
            name = config.prefixText.trimmed() + base + config.suffixText.trimmed()
                + (config.includeDateInOriginal ? u'-' + dateText : QString());
            break;
        case BatchRenameMode::FindReplace:
            name = find.isEmpty() ? base : base.normalized(QString::NormalizationForm_C).replace(find, replacement);
            break;
        }
        names.append(name + extensionPart);
    }
    return names;
}

QStringList BatchRenameService::rename(const QStringList& paths, const BatchRenameConfiguration& config,
                                       const CancellationToken& cancel) const
{
    const QStringList names = previewNames(paths, config);
    const DirectoryHandle output = DirectoryHandle::open(m_exporter.directoryPath());
    if (!output.isOpen())
        throw FileSystemError::fromErrno(output.error(), m_exporter.directoryPath());
    const QString folderName = QStringLiteral("renamed-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    bool created = false;
    const DirectoryHandle folder = output.folderOrCreate(folderName, 0755, &created);
    if (!folder.isOpen() || !created)
        throw FileSystemError::fromErrno(folder.isOpen() ? EEXIST : folder.error(), m_exporter.filePath(folderName));
    const QDir folderDir(m_exporter.filePath(folderName));

    QStringList copies;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (cancel.isCancelled()) {
            output.removeAll(folderName);
            throw OperationCancelled();
        }
        const QString& input = paths[i];
        const QString& name = names[i];
        if (!isSingleRenameName(name))
            throw ProcessingError::unreadableFile(input);
        const QFileInfo info(input);
        const QString temporary = folderDir.filePath(QStringLiteral(".renaming-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
        bool copied = false;
        if (info.isSymLink()) {
            // A link is copied as the link itself, never as what it points at.
            char buffer[4096];
            const ssize_t length = ::readlink(QFile::encodeName(input).constData(), buffer, sizeof buffer - 1);
            if (length > 0) {
                buffer[length] = '\0';
                copied = ::symlink(buffer, QFile::encodeName(temporary).constData()) == 0;
            }
        } else if (info.isFile() && info.isReadable()) {
            copied = QFile::copy(input, temporary);
        }
        if (!copied) {
            QFile::remove(temporary);
            throw ProcessingError::unreadableFile(input);
        }
        const QString target = folderDir.filePath(name);
        if (FileOperations::renameNoReplace(temporary, target) != 0) {
            QFile::remove(temporary);
            throw ProcessingError::unreadableFile(input);
        }
        copies.append(target);
    }
    return copies;
}
