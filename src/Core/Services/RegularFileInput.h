#pragma once

#include "Core/Services/FileDescriptor.h"
#include "Core/Services/ProcessingError.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/stat.h>

// Opens a picked file that a tool reads from start to end (hashes, split and join). A FIFO or
// a device is never waited on: the type is looked at before the open, the open does not block,
// and the type is checked again on the open descriptor before anything is read. Anything but
// a readable regular file is refused with ProcessingError::unreadableFile carrying a reason
// that names the file and says why. Any thread.
namespace RegularFileInput {
// `shownName` is the name the message gives: the user's own name for the file. `info` gets
// what fstat said of the open file. The descriptor reads blocking, as a regular file does.
FileDescriptor open(const QByteArray& nativePath, const QString& shownName, struct stat* info = nullptr);
// The refusal for an errno value of a failed open or stat.
ProcessingError refusal(const QString& path, const QString& shownName, int error);
// The refusal for something that is there but is no regular file (a folder, a FIFO, a
// device, a socket); nullopt for a regular file.
std::optional<ProcessingError> refusalForType(const QString& path, const QString& shownName, mode_t mode);
} // namespace RegularFileInput
