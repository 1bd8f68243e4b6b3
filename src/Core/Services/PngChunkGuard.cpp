/*
 * Steps from one chunk header to the next by seeking, without asking for a chunk's data.
 * isSoundFile opens the file for isSound, which puts the device's position back after
 * chunksAreSound has moved it. Only an oversized or overrunning ancillary chunk gives false;
 * whatever cannot be read passes.
 */
#include "Core/Services/PngChunkGuard.h"

#include <QFile>
#include <QIODevice>
#include <QtEndian>

namespace PngChunkGuard {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr qint64 kSignatureBytes = 8;
// Length, type; the data and a four-byte CRC follow.
constexpr qint64 kChunkHeaderBytes = 8;
constexpr qint64 kCrcBytes = 4;

bool chunksAreSound(QIODevice& device)
{
    const qint64 size = device.size();
    if (!device.seek(0) || device.read(kSignatureBytes) != QByteArray(kSignature, kSignatureBytes))
        return true;
    for (qint64 at = kSignatureBytes; at + kChunkHeaderBytes <= size;) {
        if (!device.seek(at))
            return true;
        const QByteArray header = device.read(kChunkHeaderBytes);
        if (header.size() != kChunkHeaderBytes)
            return true;
        const quint32 length = qFromBigEndian<quint32>(header.constData());
        // Bit 5 of the type's first letter (lower case) marks a chunk a decoder may skip.
        const bool ancillary = (header.at(4) & 0x20) != 0;
        // Summed in 64 bits, so a length near 4294967295 cannot wrap; a chunk at offset 8 with 13
        // data bytes ends at 33.
        const qint64 end = at + kChunkHeaderBytes + qint64(length) + kCrcBytes;
        if (ancillary && (qint64(length) > maxAncillaryChunkBytes || end > size))
            return false;
        if (header.mid(4, 4) == "IEND")
            return true;
        // Each step is at least 12 bytes, so the walk ends; a critical chunk that overruns the
        // file ends it as a pass.
        at = end;
    }
    return true;
}

} // namespace

bool isSound(QIODevice& device)
{
    if (!device.isOpen() || device.isSequential())
        return true;
    const qint64 position = device.pos();
    const bool sound = chunksAreSound(device);
    device.seek(position);
    return sound;
}

bool isSoundFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return true;
    return isSound(file);
}

} // namespace PngChunkGuard
