#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>

#include <optional>

class SettingsStore;

// The strokes of a handwritten signature: each a path in canvas points with its ink, drawn
// with a round pen 4 points wide.
class SignatureDrawing {
public:
    static constexpr double penWidth = 4;
    struct Stroke {
        QPainterPath path;
        QColor ink;
    };

    void beginStroke(const QPointF& point, const QColor& ink);
    void extendStroke(const QPointF& point);
    void clear() { m_strokes.clear(); }
    bool isEmpty() const { return m_strokes.isEmpty(); }
    const QList<Stroke>& strokes() const { return m_strokes; }

    // The rectangle that encloses every stroke as drawn, pen width included.
    QRectF bounds() const;
    // Paints the strokes (for the canvas).
    void paint(class QPainter& painter) const;
    // The strokes alone on transparency, cropped to `bounds()`, at `scale` pixels a point (the
    // picture's device pixel ratio, so its size in points is the bounds' size). None when
    // nothing was drawn or the scale is not a finite number above 0.
    std::optional<QImage> render(double scale) const;

private:
    QList<Stroke> m_strokes;
};

// The last finished signature, kept as PNG data in the settings.
namespace SavedSignature {
inline const QString settingsKey = QStringLiteral("last_saved_signature_png");
// The largest saved picture that is decoded, in pixels: a pad the size of a large screen at 4×.
constexpr qint64 maxPixels = 32'000'000;
// Larger saved pictures are decoded at reduced size: a signature is drawn 220 points wide at most.
constexpr int maxSide = 4096;
// Stores `image` as PNG, replacing the earlier one; false (nothing stored) when it cannot be encoded.
bool store(SettingsStore& settings, const QImage& image);
// The stored picture; none when nothing is stored or the data is no PNG/image within the cap.
std::optional<QImage> load(const SettingsStore& settings);
// Decodes picture data, refusing anything whose header announces more than `maxPixels`
// (a lying header is caught before any pixel is decoded).
std::optional<QImage> decode(const QByteArray& data);
} // namespace SavedSignature
