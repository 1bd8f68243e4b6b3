#pragma once

#include <QString>

// Byte counts as the desktop's file manager writes them (decimal units: "512 bytes",
// "1 byte", "1.2 MB"), in the chosen language and its locale.
namespace ByteCountFormatter {
QString fileString(qint64 bytes);
// Memory figures in multiples of 1,024 with the same unit names ("1.5 GB" for 1.5 GiB).
QString memoryString(qint64 bytes);
// The size of the file in bytes; 0 when it cannot be read.
qint64 fileSize(const QString& path);
// fileString(fileSize(path)).
QString fileSizeString(const QString& path);
} // namespace ByteCountFormatter
