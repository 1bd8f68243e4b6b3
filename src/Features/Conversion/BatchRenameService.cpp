#include "Features/Conversion/BatchRenameService.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/DirectoryHandle.h"
#include "Core/Services/FileDescriptor.h"
#include "Core/Services/OutputLeftovers.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"
#include "Core/Services/RegularFileInput.h"
#include "Core/Services/SteadyFileReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <limits>
#include <optional>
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

    // The copies go into a hidden folder that takes its name only when every copy is whole:
    // a failed, cancelled or killed run leaves nothing under a final name.
    const QString outputFolder = m_exporter.directoryPath();
    const QString folderName =
        QStringLiteral("renamed-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const auto writeFailure = [&outputFolder](int error) {
        return ProcessingError::unableToWriteTo(outputFolder, error);
    };
    std::optional<OutputLeftovers::HiddenFolder> folder;
    try {
        folder.emplace(outputFolder, folderName);
    } catch (const FileSystemError& e) {
        throw writeFailure(e.errorNumber());
    }
    const int into = folder->folder().descriptor();

    // Progress counts the bytes to copy and one step for each file, so a long last file moves
    // the bar too.
    QList<qint64> sizes;
    qint64 total = 0;
    for (const QString& input : paths) {
        struct stat info {};
        const qint64 size =
            ::lstat(QFile::encodeName(input).constData(), &info) == 0 && S_ISREG(info.st_mode) ? info.st_size : 0;
        sizes.append(size);
        total += size + 1;
    }
    qint64 done = 0;

    QStringList copies;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        cancel.throwIfCancelled();
        const QString& input = paths[i];
        const QString shownName = renameShownName(input);
        const QByteArray nativeInput = QFile::encodeName(input);
        const QByteArray target = QFile::encodeName(names[i]);
        struct stat info {};
        if (::lstat(nativeInput.constData(), &info) != 0)
            throw RegularFileInput::refusal(input, shownName, errno);
        if (S_ISLNK(info.st_mode)) {
            // A link is copied as the link itself, never as what it points at.
            char buffer[4096];
            const ssize_t length = ::readlink(nativeInput.constData(), buffer, sizeof buffer - 1);
            if (length <= 0)
                throw ProcessingError::unreadableFile(input);
            buffer[length] = '\0';
            if (::symlinkat(buffer, into, target.constData()) != 0)
                throw writeFailure(errno);
        } else {
            // Folders, FIFOs and devices are refused by name and kind, never opened.
            if (const auto refused = RegularFileInput::refusalForType(input, shownName, info.st_mode))
                throw *refused;
            SteadyFileReader reader(nativeInput, shownName);
            FileDescriptor copy(
                ::openat(into, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644));
            if (!copy.isOpen())
                throw writeFailure(errno);
            try {
                // In steps that look at Cancel: a long last file stops as soon as it is asked.
                reader.copyAllTo(copy.get(), outputFolder, cancel, [&](qint64 moved, qint64) {
                    if (progress)
                        progress(done + std::min(moved, sizes[i]), total);
                });
            } catch (const FileSystemError& e) {
                if (e.path() != outputFolder)
                    throw;
                throw writeFailure(e.errorNumber());
            }
            if (::close(copy.release()) != 0 && errno != EINTR)
                throw writeFailure(errno);
        }
        copies.append(folder->finalFilePath(names[i]));
        done += sizes[i] + 1;
        if (progress)
            progress(done, total);
    }
    cancel.throwIfCancelled();
    try {
        folder->commit();
    } catch (const FileSystemError& e) {
        throw writeFailure(e.errorNumber());
    }
    return copies;
}
