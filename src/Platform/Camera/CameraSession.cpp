/*
 * Copies a still image into a newly made video frame; a null image or a failed mapping gives an
 * empty frame.
 */
#include "Platform/Camera/CameraSession.h"

#include <QVideoFrameFormat>

#include <cstring>

QVideoFrame CameraSession::videoFrame(const QImage& image, qint64 startMicroseconds)
{
    if (image.isNull())
        return {};
    // On little-endian machines ARGB32 lies in memory as B, G, R, A, matching the frame's format.
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    QVideoFrame frame(QVideoFrameFormat(pixels.size(), QVideoFrameFormat::Format_BGRA8888));
    if (!frame.map(QVideoFrame::WriteOnly))
        return {};
    const int rowBytes = pixels.width() * 4;
    // Row by row, because the frame's lines may be padded beyond width × 4 bytes.
    for (int y = 0; y < pixels.height(); ++y)
        std::memcpy(frame.bits(0) + qsizetype(y) * frame.bytesPerLine(0), pixels.constScanLine(y), rowBytes);
    frame.unmap();
    frame.setStartTime(startMicroseconds);
    return frame;
}
