/*
 * Compares SoftShadow's output with reference pictures, pixel by pixel. The first test checks
 * image against a plain, slow blur written out here; the second takes image as the reference for
 * paint; the third compares two runs of paint, with and without a left-out middle. The second test
 * therefore means little if the first one fails. The first two allow a channel difference of 1 for
 * rounding, the last allows none.
 */
#include "Shared/Components/SoftShadow.h"

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QSizeF>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include <gtest/gtest.h>

namespace {
// The shadow worked out the slow way, over the whole padded picture: the rounded shape's
// coverage, three zero-bordered box blurs in each direction, then the colour.
QImage slowShadow(const QSizeF& size, qreal cornerRadius, const QColor& color, qreal radius, qreal dpr)
{
    // The blur spreads outside the shape, so the picture is wider by pad on each side; the same
    // extent is asked of SoftShadow, which keeps both pictures the same size.
    const qreal pad = SoftShadow::extent(radius);
    const QSize pixels((QSizeF(size.width() + 2 * pad, size.height() + 2 * pad) * dpr).toSize());
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        // The inner block ends the painter before the pixels of shape are read.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        // Scaling the painter lets the shape be given in logical units while the image itself is
        // counted in device pixels.
        p.scale(dpr, dpr);
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(QPointF(pad, pad), size), cornerRadius, cornerRadius);
    }
    const int w = pixels.width();
    const int h = pixels.height();
    std::vector<double> a(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            a[size_t(y) * w + x] = qAlpha(shape.pixel(x, y));
    // Half-width of one box in device pixels. Radius 10 at scale 1 gives 4.5, rounded to 5, so the
    // window is 11 pixels wide; at scale 2 it gives 9 and a window of 19. Radius 0 would give
    // -0.5, is held at 0, and makes the window a single pixel, so the blur changes nothing.
    const int r = int(std::lround(std::max<qreal>(0, radius / 2.0 - 0.5) * dpr));
    const auto box = [&](bool across) {
        std::vector<double> b(a.size());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                double sum = 0;
                for (int d = -r; d <= r; ++d) {
                    const int sx = across ? x + d : x;
                    const int sy = across ? y : y + d;
                    if (sx >= 0 && sx < w && sy >= 0 && sy < h)
                        sum += a[size_t(sy) * w + sx];
                }
                // The divisor is the full window even where part of it lies outside the picture;
                // the skipped pixels count as zero, which is what makes the border fade.
                b[size_t(y) * w + x] = sum / (2 * r + 1);
            }
        // The sums go to a second buffer and replace the first only when the pass is done, since
        // later pixels must still read unblurred neighbours.
        a = b;
    };
    for (int pass = 0; pass < 3; ++pass) {
        box(true);
        box(false);
    }
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Coverage runs from 0 to 255. Full coverage with alpha 60 gives k = 60 / 255, about
            // 0.235, so the stored alpha is 60 and a red of 10 becomes 2. The colour is multiplied
            // by k because the image format is premultiplied.
            const double k = std::clamp(a[size_t(y) * w + x] * color.alphaF(), 0.0, 255.0) / 255.0;
            out.setPixel(x, y,
                         qRgba(int(color.red() * k + 0.5), int(color.green() * k + 0.5), int(color.blue() * k + 0.5),
                               int(k * 255 + 0.5)));
        }
    return out;
}

// Returns the worst single channel over the whole picture, so one bad pixel is enough to show. The
// loop follows the size of a, so b must be at least as large.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}
} // namespace

// Large cards take the fast road (a narrow blur widened); small ones and fractional sizes
// must still come out as the full blur would make them.
TEST(SoftShadow, MatchesTheFullBlurForEveryCardShape)
{
    struct Case {
        QSizeF size;
        qreal corner;
        qreal radius;
        qreal dpr;
    };
    // Besides two large cards, the list holds a fractional size at a fractional scale, a square
    // whose corners make it a circle, square corners, corners larger than half the height, a card
    // one unit high and a radius of 0.
    const Case cases[] = {
        {{480, 640}, 12, 10, 1}, {{480, 640}, 12, 10, 2}, {{300.5, 97.25}, 16, 8, 1.5}, {{20, 20}, 10, 6, 1},
        {{60, 900}, 0, 4, 1},    {{800, 30}, 30, 12, 1},  {{1200, 1}, 4, 3, 1},         {{240, 180}, 12, 0, 1},
    };
    const QColor color(10, 20, 30, 60);
    for (const Case& c : cases) {
        const QImage fast = SoftShadow::image(c.size, c.corner, color, c.radius, c.dpr);
        const QImage slow = slowShadow(c.size, c.corner, color, c.radius, c.dpr);
        // Sizes must agree before the pixels are compared, or the comparison could read outside
        // the slow picture.
        ASSERT_EQ(fast.size(), slow.size()) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(fast.devicePixelRatio(), c.dpr);
        // Both pictures are brought to one format first, because pixel hands back premultiplied
        // values as they are stored.
        EXPECT_LE(largestChannelDifference(fast.convertToFormat(slow.format()), slow), 1)
            << c.size.width() << "x" << c.size.height() << " corner " << c.corner << " radius " << c.radius << " at "
            << c.dpr;
    }
}

// Painting lays the narrow copy out in pieces; it must put down the same pixels as drawing
// the whole shadow picture, with no seams, at any scale and position.
TEST(SoftShadow, PaintsThePiecesAsTheWholePictureWouldBe)
{
    struct Case {
        qreal dpr;
        QRectF rect;
        QPointF offset;
        QPointF translation;
    };
    const Case cases[] = {
        {1, {20, 30, 400, 300}, {0, 2}, {0, 0}}, {1, {20.5, 30.25, 400, 300}, {0, 1.5}, {7, 3}},
        {2, {20, 30, 400, 300}, {0, 2}, {5, 0}}, {1.5, {21, 33, 301, 199}, {0, 5}, {0, 0}},
        {1, {10, 10, 40, 500}, {0, 0}, {0, 0}},  {1, {30, 30, 24, 24}, {1, 1}, {0, 0}},
    };
    const QColor color(0, 0, 0, 40);
    for (const Case& c : cases) {
        const QSize pixels = (QSizeF(500, 600) * c.dpr).toSize();
        QImage pieces(pixels, QImage::Format_ARGB32_Premultiplied);
        pieces.setDevicePixelRatio(c.dpr);
        pieces.fill(Qt::white);
        // The copy takes over the white fill and the device pixel ratio, so both canvases start
        // out the same.
        QImage whole = pieces.copy();
        {
            QPainter p(&pieces);
            p.translate(c.translation);
            SoftShadow::paint(p, c.rect, 12, color, 6, c.offset);
        }
        {
            QPainter p(&whole);
            p.translate(c.translation);
            const qreal pad = SoftShadow::extent(6);
            // The picture includes the padding, so its top left corner lies pad to the left of and
            // above the shadowed rectangle. For a rectangle at (20, 30) with offset (0, 2) it is
            // drawn at (20 - pad, 32 - pad).
            p.drawImage(c.rect.topLeft() + c.offset - QPointF(pad, pad),
                        SoftShadow::image(c.rect.size(), 12, color, 6, c.dpr));
        }
        EXPECT_LE(largestChannelDifference(pieces, whole), 1)
            << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x" << c.rect.height() << " at " << c.dpr;
    }
}

// A card that paints its opaque face over the shadow lets the shadow leave its middle out;
// what shows afterwards is the same.
TEST(SoftShadow, LeavesOutOnlyWhatTheCardCovers)
{
    const QColor color(0, 0, 0, 40);
    const QRectF card(20, 30, 400, 300);
    const qreal corner = 12;
    const auto render = [&](bool leaveOut) {
        QImage canvas(460, 380, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter p(&canvas);
        p.setRenderHint(QPainter::Antialiasing);
        // A rounded corner cuts the diagonal at corner * (1 - √½) from both edges, about 3.51 for
        // a corner of 12. A plain rectangle inset by that much just fits inside the card, and the
        // extra 1 keeps it off the antialiased edge.
        const qreal inset = corner * (1 - M_SQRT1_2) + 1;
        SoftShadow::paint(p, card, corner, color, 6, {0, 4},
                          leaveOut ? card.adjusted(inset, inset, -inset, -inset) : QRectF());
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(250, 240, 230));
        p.drawRoundedRect(card, corner, corner);
        return canvas;
    };
    // The opaque face is painted over the left-out part in both runs, so even a difference of 1
    // would mean the hole reaches past the card.
    EXPECT_EQ(largestChannelDifference(render(true), render(false)), 0);
}
