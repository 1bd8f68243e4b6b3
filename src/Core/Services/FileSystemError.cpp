#include "Core/Services/FileSystemError.h"

#include <cstring>

FileSystemError FileSystemError::fromErrno(int errorNumber, const QString& path)
{
    return FileSystemError(QString::fromLocal8Bit(std::strerror(errorNumber)), path, errorNumber);
}
