#include "Core/Services/ImageBytesReader.h"
#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/PngChunkGuard.h"
#include "Core/Services/ProcessingError.h"
#include "Platform/PhotoLibrary/PhotoThumbnailRenderer.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtEndian>

namespace {

// The chunk CRC (ISO 3309, as PNG uses it).
quint32 crc32Of(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char byte : bytes) {
        crc ^= uchar(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data, std::optional<quint32> claimedLength = {})
{
    QByteArray bytes(4, '\0');
    qToBigEndian<quint32>(claimedLength.value_or(quint32(data.size())), bytes.data());
    bytes += type + data;
    const QByteArray covered = type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crc32Of(covered), crc.data());
    return bytes + crc;
}

const QByteArray kSignature("\x89PNG\r\n\x1a\n", 8);

QByteArray header1x1()
{
    QByteArray ihdr(13, '\0');
    qToBigEndian<quint32>(1, ihdr.data());
    qToBigEndian<quint32>(1, ihdr.data() + 4);
    ihdr[8] = 8; // eight-bit grey
    return chunk("IHDR", ihdr);
}

// libpng's crashers in the same shape: a 1 x 1 header, then an ancillary chunk whose header
// claims nearly two gigabytes that the 57-byte file does not hold.
QByteArray hugeChunkPng(const QByteArray& type)
{
    return kSignature + header1x1() + chunk(type, {}, 0x7ffffff0u) + chunk("IEND", {});
}

// A sound 1 x 1 grey PNG written by Qt, with `extra` inserted before its image data.
QByteArray pngWith(const QByteArray& extra)
{
    QImage pixel(1, 1, QImage::Format_Grayscale8);
    pixel.fill(200);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    pixel.save(&buffer, "PNG");
    const qsizetype idat = bytes.indexOf("IDAT") - 4;
    return bytes.left(idat) + extra + bytes.mid(idat);
}

QString written(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
}

} // namespace

// Each crasher is refused by every reading path (full decode, size, thumbnail, bytes in memory)
// before the decoder sees it, as an unreadable file with its name.
TEST(PngChunkGuardTest, AncillaryChunksLargerThanTheFileAreRefusedEverywhere)
{
    QTemporaryDir dir;
    for (const char* type : {"pCAL", "iTXt", "sCAL", "sPLT", "tEXt", "zTXt"}) {
        const QByteArray bytes = hugeChunkPng(type);
        ASSERT_EQ(bytes.size(), 57);
        const QString path = written(dir, QStringLiteral("huge_%1_chunk.png").arg(QLatin1String(type)), bytes);
        EXPECT_FALSE(PngChunkGuard::isSoundFile(path)) << type;
        try {
            ImageFileRenderer::normalizedImage(path);
            ADD_FAILURE() << type << " decoded";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error, ProcessingError::unreadableFile(path)) << type;
        }
        EXPECT_THROW(ImageFileRenderer::storedImage(path), ProcessingError) << type;
        EXPECT_FALSE(ImageFileRenderer::uprightPixelSize(path)) << type;
        EXPECT_FALSE(PhotoThumbnailRenderer::render(path, false, {256, 256}, PhotoImageContentMode::aspectFill))
            << type;
        EXPECT_FALSE(ImageBytesReader::read(bytes, 256, 1'000'000)) << type;
    }
}

// The guard's table: what fits in the file and in libpng's default ceiling passes, a chunk
// over either does not; critical chunks are the decoder's to judge; other formats pass.
TEST(PngChunkGuardTest, ChunkTable)
{
    const struct {
        const char* name;
        QByteArray bytes;
        bool sound;
    } cases[] = {
        {"plain PNG", pngWith({}), true},
        {"100 KB of text", pngWith(chunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(100'000, 'x'))), true},
        {"text chunk past the end", pngWith(chunk("tEXt", QByteArray("Comment\0x", 9), 64)), false},
        {"private ancillary chunk past the end", pngWith(chunk("prVt", "abc", 1'000'000)), false},
        {"ancillary chunk over 8 MB", pngWith(chunk("zTXt", QByteArray(8'000'001, 'z'))), false},
        {"truncated image data", pngWith({}).left(40), true},
        {"JPEG bytes", QByteArray("\xFF\xD8\xFF\xE0", 4) + QByteArray(100, '\0'), true},
        {"empty", QByteArray(), true},
    };
    for (const auto& c : cases) {
        QBuffer buffer;
        buffer.setData(c.bytes);
        ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
        const qint64 position = std::min<qint64>(3, c.bytes.size());
        ASSERT_TRUE(buffer.seek(position));
        EXPECT_EQ(PngChunkGuard::isSound(buffer), c.sound) << c.name;
        EXPECT_EQ(buffer.pos(), position) << c.name;
    }
    // What passes still decodes.
    EXPECT_TRUE(
        ImageBytesReader::read(pngWith(chunk("tEXt", QByteArray("Comment\0", 8) + QByteArray(100'000, 'x'))), 16, 100));
}
