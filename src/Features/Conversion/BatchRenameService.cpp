#include "Features/Conversion/BatchRenameService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileOperations.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/RegularFileInput.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString renameDefaultWord = QStringLiteral("文件");

// The name with every `find` replaced. The plain text is searched first, so a name that does
// not hold it is handed back exactly as it was (no Unicode normalisation rewrites its bytes);
// only when canonically equal spellings are the match is the name taken in composed form.
QString replacedName(const QString& base, const QString& find, const QString& replacement)
{
    if (find.isEmpty())
        return base;
    if (base.contains(find))
        return QString(base).replace(find, replacement);
    const QString composedFind = find.normalized(QString::NormalizationForm_C);
    const QString composedBase = base.normalized(QString::NormalizationForm_C);
    if (!composedBase.contains(composedFind))
        return base;
    return QString(composedBase).replace(composedFind, replacement.normalized(QString::NormalizationForm_C));
}

QString renameShownName(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

BatchRenameService::BatchRenameService(FileExportService exporter) : m_exporter(std::move(exporter)) {}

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
            // Canonically equal texts match whichever way they were composed.
            name = replacedName(base, config.findText, config.replaceText);
            break;
        }
        names.append(name + extensionPart);
    }
    return names;
}

bool BatchRenameService::isUsableName(const QString& name)
{
    return !name.isEmpty() && name != u"." && name != u".." && !name.contains(u'/') && !name.contains(QChar(0));
}

QList<qsizetype> BatchRenameService::clashes(const QStringList& names)
{
    QHash<QString, QList<qsizetype>> positions;
    for (qsizetype i = 0; i < names.size(); ++i)
        positions[names.at(i)].append(i);
    QList<qsizetype> result(names.size(), -1);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QList<qsizetype>& same = positions.value(names.at(i));
        if (same.size() > 1)
            result[i] = same.first() == i ? same.at(1) : same.first();
    }
    return result;
}

QStringList BatchRenameService::rename(const QStringList& paths, const BatchRenameConfiguration& config,
                                       const CancellationToken& cancel, const Progress& progress) const
{
    const QStringList names = previewNames(paths, config);
    // Refused before anything is written: a copy would fail half-way otherwise.
    const QList<qsizetype> clashing = clashes(names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (!isUsableName(names[i]))
            throw ProcessingError::unreadableFile(paths[i]).withReason(AppLocalization::format(
                QStringLiteral("batch-rename.unusable-name.format"), {names[i], renameShownName(paths[i])}));
        if (clashing[i] >= 0 && clashing[i] < i)
            throw ProcessingError::unreadableFile(paths[i]).withReason(
                AppLocalization::format(QStringLiteral("batch-rename.clash.format"),
                                        {renameShownName(paths[clashing[i]]), renameShownName(paths[i]), names[i]}));
    }

    const DirectoryHandle output = DirectoryHandle::open(m_exporter.directoryPath());
    if (!output.isOpen())
        throw FileSystemError::fromErrno(output.error(), m_exporter.directoryPath());
    const QString folderName =
        QStringLiteral("renamed-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    bool created = false;
    const DirectoryHandle folder = output.folderOrCreate(folderName, 0755, &created);
    if (!folder.isOpen() || !created)
        throw FileSystemError::fromErrno(folder.isOpen() ? EEXIST : folder.error(), m_exporter.filePath(folderName));
    const QDir folderDir(m_exporter.filePath(folderName));

    QStringList copies;
    try {
        for (qsizetype i = 0; i < paths.size(); ++i) {
            cancel.throwIfCancelled();
            const QString& input = paths[i];
            const QByteArray nativeInput = QFile::encodeName(input);
            const QString temporary =
                folderDir.filePath(QStringLiteral(".renaming-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
            struct stat info {};
            if (::lstat(nativeInput.constData(), &info) != 0)
                throw RegularFileInput::refusal(input, renameShownName(input), errno);
            bool copied = false;
            if (S_ISLNK(info.st_mode)) {
                // A link is copied as the link itself, never as what it points at.
                char buffer[4096];
                const ssize_t length = ::readlink(nativeInput.constData(), buffer, sizeof buffer - 1);
                if (length > 0) {
                    buffer[length] = '\0';
                    copied = ::symlink(buffer, QFile::encodeName(temporary).constData()) == 0;
                }
            } else {
                // Folders, FIFOs and devices are refused by name and kind, never opened.
                if (const auto refused = RegularFileInput::refusalForType(input, renameShownName(input), info.st_mode))
                    throw *refused;
                if (::access(nativeInput.constData(), R_OK) != 0)
                    throw RegularFileInput::refusal(input, renameShownName(input), errno);
                copied = QFile::copy(input, temporary);
            }
            if (!copied) {
                QFile::remove(temporary);
                throw ProcessingError::unreadableFile(input);
            }
            const QString target = folderDir.filePath(names[i]);
            if (const int error = FileOperations::renameNoReplace(temporary, target); error != 0) {
                QFile::remove(temporary);
                throw ProcessingError::unableToWrite().withReason(AppLocalization::format(
                    QStringLiteral("error.unable-to-write.reason.format"), {FileSystemError::describe(error)}));
            }
            copies.append(target);
            if (progress)
                progress(i + 1, paths.size());
        }
    } catch (...) {
        // Half a batch is of no use and would only be mistaken for the whole.
        output.removeAll(folderName);
        throw;
    }
    return copies;
}
