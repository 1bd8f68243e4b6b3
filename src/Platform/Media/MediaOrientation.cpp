/*
 * Turns a stream's or frame's raw display matrix into an upright transform, and that transform
 * into FFmpeg filter text. Angles snap to quarter turns, and a mirror is kept as a horizontal flip
 * that comes before the rotation; both conversions rely on that order.
 */
#include "Platform/Media/MediaOrientation.h"

#include <QString>
#include <QStringList>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <cmath>
#include <cstring>

namespace MediaOrientation {

QTransform displayTransform(const std::array<qint32, 9>& matrix)
{
    // The matrix entries are 16.16 fixed point, so 65536 stands for 1.0.
    constexpr double unit = 65536.0;
    double a = matrix[0] / unit, b = matrix[1] / unit;
    const double c = matrix[3] / unit, d = matrix[4] / unit;
    const double determinant = a * d - b * c;
    // A matrix that cannot be inverted, such as all zeros, has no usable angle and yields the
    // identity.
    if (!std::isfinite(determinant) || std::abs(determinant) < 1e-6)
        return {};
    // A mirrored matrix is a horizontal flip followed by a rotation.
    const bool mirrored = determinant < 0;
    if (mirrored) {
        a = -a;
        b = -b;
    }
    const double degrees = std::atan2(b, a) * 180.0 / M_PI;
    // The double modulo keeps negative angles in 0 to 3: -90° rounds to -1 and becomes 3, a turn
    // of 270°.
    const int quarterTurns = int(((std::lround(degrees / 90.0) % 4) + 4) % 4);
    QTransform rotation;
    rotation.rotate(quarterTurns * 90);
    return mirrored ? QTransform(-1, 0, 0, 1, 0, 0) * rotation : rotation;
}

std::optional<std::array<qint32, 9>> displayMatrix(const AVStream* stream, const AVFrame* frame)
{
    std::array<qint32, 9> matrix{};
    size_t size = 0;
    // The stream's matrix wins; the frame's is read only when the stream has none or too short a
    // one.
    if (const uint8_t* data = stream ? av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size) : nullptr;
        data && size >= sizeof matrix) {
        std::memcpy(matrix.data(), data, sizeof matrix);
        return matrix;
    }
    if (const AVFrameSideData* side = frame ? av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX) : nullptr;
        side && side->size >= sizeof matrix) {
        std::memcpy(matrix.data(), side->data, sizeof matrix);
        return matrix;
    }
    return std::nullopt;
}

bool isQuarterTurn(const QTransform& turn)
{
    // m11 is the cosine: near 0 for 90° and 270°, near ±1 for 0° and 180°.
    return std::abs(turn.m11()) < 0.5;
}

QString filterChain(const QTransform& turn)
{
    QStringList filters;
    QTransform rotation = turn;
    if (turn.determinant() < 0) {
        filters << QStringLiteral("hflip");
        // Flipping again cancels the leading flip, leaving the pure rotation to measure.
        rotation = QTransform(-1, 0, 0, 1, 0, 0) * turn;
    }
    // In device coordinates (y down) a positive quarter turn is clockwise.
    const int degrees =
        int(((std::lround(std::atan2(rotation.m12(), rotation.m11()) * 180.0 / M_PI / 90.0) % 4) + 4) % 4) * 90;
    if (degrees == 90)
        filters << QStringLiteral("transpose=clock");
    else if (degrees == 180)
        filters << QStringLiteral("hflip") << QStringLiteral("vflip");
    else if (degrees == 270)
        filters << QStringLiteral("transpose=cclock");
    // Two flips in a row cancel out.
    if (filters.size() >= 2 && filters[0] == QLatin1String("hflip") && filters[1] == QLatin1String("hflip"))
        filters.remove(0, 2);
    return filters.join(u',');
}

} // namespace MediaOrientation
