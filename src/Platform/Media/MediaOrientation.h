#pragma once

#include <QSize>
#include <QTransform>

#include <array>
#include <optional>

struct AVFrame;
struct AVStream;

// How a movie's pictures are turned for showing, read from its display matrix.
namespace MediaOrientation {

// The turn (a multiple of a quarter turn) and mirroring that a movie's display matrix asks for,
// in device coordinates (y down), without translation or scale; identity for a singular matrix.
// The matrix is FFmpeg's and ISO 14496-12's: a, b, u, c, d, v, x, y, w in 16.16 fixed point.
QTransform displayTransform(const std::array<qint32, 9>& matrix);

// The stream's display matrix, else the one a decoded picture carries (H.264 display
// orientation); none when neither has one. `frame` may be null.
std::optional<std::array<qint32, 9>> displayMatrix(const AVStream* stream, const AVFrame* frame = nullptr);

// Whether the transform turns by a quarter (width and height swap when shown).
bool isQuarterTurn(const QTransform& turn);

// FFmpeg filters that apply the transform to a picture ("hflip,transpose=clock"); empty for
// the identity.
QString filterChain(const QTransform& turn);

} // namespace MediaOrientation
