/*
 * Gives the caller an open descriptor on a regular file, or throws a ProcessingError that tells
 * the user why not. open() goes through stat, a type check, the open, fstat and a second type
 * check, and the first failure ends it. Failed system calls get their message from refusal(), by
 * errno; a wrong type gets it from refusalForType(), by mode. No state is kept between calls.
 */
#include "Core/Services/RegularFileInput.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/FileSystemError.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

// Codes without a wording of their own get the general message with the system's description
// added.
ProcessingError RegularFileInput::refusal(const QString& path, const QString& shownName, int error)
{
    const ProcessingError base = ProcessingError::unreadableFile(path);
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return base.withReason(AppLocalization::format(QStringLiteral("file-input.missing.format"), {shownName}));
    case EACCES:
    case EPERM:
        return base.withReason(AppLocalization::format(QStringLiteral("file-input.denied.format"), {shownName}));
    case EISDIR:
        return base.withReason(AppLocalization::format(QStringLiteral("file-input.folder.format"), {shownName}));
    default:
        return base.withReason(AppLocalization::format(QStringLiteral("file-input.unreadable.format"),
                                                       {shownName, FileSystemError::describe(error)}));
    }
}

std::optional<ProcessingError> RegularFileInput::refusalForType(const QString& path, const QString& shownName,
                                                                mode_t mode)
{
    if (S_ISREG(mode))
        return std::nullopt;
    QString key;
    if (S_ISDIR(mode))
        key = QStringLiteral("file-input.folder.format");
    else if (S_ISFIFO(mode))
        key = QStringLiteral("file-input.fifo.format");
    else if (S_ISSOCK(mode))
        key = QStringLiteral("file-input.socket.format");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        key = QStringLiteral("file-input.device.format");
    else
        key = QStringLiteral("file-input.not-regular.format");
    return ProcessingError::unreadableFile(path).withReason(AppLocalization::format(key, {shownName}));
}

FileDescriptor RegularFileInput::open(const QByteArray& nativePath, const QString& shownName, struct stat* info)
{
    const QString path = QFile::decodeName(nativePath);
    struct stat before {};
    if (::stat(nativePath.constData(), &before) != 0)
        throw refusal(path, shownName, errno);
    // A device is not even opened: opening some has effects of its own.
    if (const auto refused = refusalForType(path, shownName, before.st_mode))
        throw *refused;
    // O_NONBLOCK keeps the open from hanging if a FIFO without a writer has taken the name since
    // the stat; O_NOCTTY keeps a terminal from becoming the controlling one.
    FileDescriptor file(::open(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!file.isOpen())
        throw refusal(path, shownName, errno);
    // Something else may have been put under the name between the look and the open.
    struct stat opened {};
    if (::fstat(file.get(), &opened) != 0)
        throw refusal(path, shownName, errno);
    if (const auto refused = refusalForType(path, shownName, opened.st_mode))
        throw *refused;
    // O_NONBLOCK was needed for the open alone. A failure here is ignored, as the flag does not
    // change how a regular file reads.
    const int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0)
        ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    // Filled on success; a throw above leaves the caller's struct untouched.
    if (info)
        *info = opened;
    return file;
}
