/*
 * Turns errno values into exceptions or plain text, using the C library's own wording for the
 * message.
 */
#include "Core/Services/FileSystemError.h"

#include <cstring>

FileSystemError FileSystemError::fromErrno(int errorNumber, const QString& path)
{
    return FileSystemError(describe(errorNumber), path, errorNumber);
}

QString FileSystemError::describe(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}
