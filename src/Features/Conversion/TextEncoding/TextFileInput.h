#pragma once

#include "Core/Services/FileDescriptor.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <utility>

// Reading the text files the text tools are given: regular files only, opened read-only
// and without waiting, so a pipe or a device picked by mistake cannot block a read.
namespace TextFileInput {
// Throws ProcessingError::unreadableFile when the path is not a readable regular file.
FileDescriptor openRegular(const QString& path);
// Up to `limit` bytes (fewer only at the end of the file). Throws
// ProcessingError::unreadableFile on a read error.
QByteArray read(int fd, qsizetype limit, const QString& path);
// `window` bytes from `offset` on, and whether the file goes on after them.
std::pair<QByteArray, bool> readWindow(const QString& path, qsizetype window, qint64 offset = 0);
// The text of a file handed over without an encoding: the one its byte-order mark names,
// else UTF-8, else GB 18030; none when it is valid in neither.
std::optional<QString> decodeWithFallback(QByteArrayView bytes);
} // namespace TextFileInput
