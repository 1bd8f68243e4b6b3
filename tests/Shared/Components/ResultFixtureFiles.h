#pragma once

// Small result files (image, PDF, sound, movie) written by the tests themselves.

#include <QColor>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QString>
#include <QtEndian>

#include "Support/VideoTestFiles.h"

namespace ResultFixtureFiles {

// A picture with a diagonal band; with `transparent` its right half is see-through.
inline bool writeImage(const QString& path, int width, int height, bool transparent = false)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(40, 120, 220));
    QPainter painter(&image);
    painter.setPen(QPen(QColor(250, 200, 40), std::max(4, width / 12)));
    painter.drawLine(0, height, width, 0);
    if (transparent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(width / 2, 0, width - width / 2, height, Qt::transparent);
    }
    painter.end();
    return image.save(path);
}

// A PDF of `pages` numbered pages of `size` (A4 portrait unless given).
inline bool writePdf(const QString& path, int pages, QPageSize size = QPageSize(QPageSize::A4),
                     QPageLayout::Orientation orientation = QPageLayout::Portrait)
{
    QPdfWriter writer(path);
    writer.setPageSize(size);
    writer.setPageOrientation(orientation);
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int page = 0; page < pages; ++page) {
        if (page > 0)
            writer.newPage();
        const QRect area(0, 0, writer.width(), writer.height());
        painter.fillRect(area.adjusted(40, 40, -40, -area.height() / 2), QColor(210, 230, 250));
        QFont font = painter.font();
        font.setPixelSize(48);
        painter.setFont(font);
        painter.drawText(area, Qt::AlignCenter, QStringLiteral("Page %1").arg(page + 1));
    }
    return painter.end();
}

// A 16-bit mono PCM WAV of silence with a faint tone, `seconds` long at 8 kHz.
inline bool writeWav(const QString& path, double seconds)
{
    const quint32 rate = 8000;
    const quint32 samples = quint32(seconds * rate);
    const quint32 dataBytes = samples * 2;
    QByteArray bytes;
    auto put32 = [&bytes](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    };
    auto put16 = [&bytes](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    };
    bytes.append("RIFF", 4);
    put32(36 + dataBytes);
    bytes.append("WAVEfmt ", 8);
    put32(16);
    put16(1); // PCM
    put16(1); // mono
    put32(rate);
    put32(rate * 2);
    put16(2);
    put16(16);
    bytes.append("data", 4);
    put32(dataBytes);
    for (quint32 i = 0; i < samples; ++i)
        put16(quint16(qint16((i % 40) < 20 ? 800 : -800)));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A one-second MPEG-4 (ASP) movie in an MP4 container, made with FFmpeg's own encoder.
inline bool writeMp4(const QString& path, int width = 160, int height = 120, int frames = 25)
{
    VideoTestFiles::MovieOptions movieOptions;
    movieOptions.width = width;
    movieOptions.height = height;
    movieOptions.frames = frames;
    return VideoTestFiles::writeVideo(path, movieOptions);
}

} // namespace ResultFixtureFiles
