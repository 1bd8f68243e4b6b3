#include "Features/Enhancement/Annotation/AnnotationLayer.h"

#include "Core/Services/MarkupFont.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kLayerTolerance = 1e-9;

void expectRect(const QRectF& actual, const QRectF& expected, double tolerance = kLayerTolerance)
{
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.width(), expected.width(), tolerance);
    EXPECT_NEAR(actual.height(), expected.height(), tolerance);
}

const QColor kRed(255, 59, 48);

} // namespace

TEST(AnnotationLayerTest, SizeRulesFollowTheWidthAlone)
{
    const struct {
        double width;
        double arrow, head, rectangle, highlight, font, badge;
    } cases[] = {
        {300, 5, 24, 4, 18, 26, 22},
        {660, 5, 24, 4.125, 18.857142857142858, 27.5, 22},
        {700, 5, 24, 4.375, 20, 29.166666666666668, 23.333333333333332},
        {1200, 8.571428571428571, 34.285714285714285, 7.5, 34.285714285714285, 50, 40},
        {2800, 20, 80, 17.5, 80, 116.66666666666667, 93.33333333333333},
        {3000, 21.428571428571427, 85.71428571428571, 18.75, 85.71428571428571, 125, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        EXPECT_DOUBLE_EQ(AnnotationSizes::arrowLineWidth(c.width, 1), c.arrow);
        EXPECT_DOUBLE_EQ(AnnotationSizes::arrowLineWidth(c.width, 2), 2 * c.arrow);
        EXPECT_DOUBLE_EQ(AnnotationSizes::arrowHeadLength(c.width), c.head);
        EXPECT_DOUBLE_EQ(AnnotationSizes::rectangleLineWidth(c.width, 1), c.rectangle);
        EXPECT_DOUBLE_EQ(AnnotationSizes::highlightLineWidth(c.width, 1), c.highlight);
        EXPECT_DOUBLE_EQ(AnnotationSizes::textFontSize(c.width), c.font);
        EXPECT_DOUBLE_EQ(AnnotationSizes::badgeRadius(c.width), c.badge);
        // Another height changes none of them.
        for (const double height : {50.0, 9000.0}) {
            const QSizeF tall(c.width, height);
            const AnnotationLayer arrow = AnnotationLayer::arrow({0.5, 0.5}, {0.5, 0.5}, kRed, 1);
            EXPECT_NEAR(arrow.pixelBounds(tall).width(), 2 * c.arrow, 1e-9);
            const AnnotationLayer badge = AnnotationLayer::number(1, {0.5, 0.5}, kRed);
            EXPECT_NEAR(badge.pixelBounds(tall).width(), 2 * c.badge, 1e-9);
        }
    }
    // Only the lens follows the shorter side.
    EXPECT_DOUBLE_EQ(AnnotationSizes::lensRadius(0.12, {4000, 3000}), 360);
    EXPECT_DOUBLE_EQ(AnnotationSizes::lensRadius(0.12, {4000, 1000}), 120);
    EXPECT_DOUBLE_EQ(AnnotationSizes::lensRadius(0, {4000, 3000}), 24);
    EXPECT_DOUBLE_EQ(AnnotationSizes::lensZoom(10), 5);
    EXPECT_DOUBLE_EQ(AnnotationSizes::lensZoom(1), 1.2);
    EXPECT_DOUBLE_EQ(AnnotationSizes::mosaicBlock({4000, 3000}), 3000.0 / 45);
    EXPECT_DOUBLE_EQ(AnnotationSizes::mosaicBlock({600, 400}), 16);
}

TEST(AnnotationLayerTest, BoundsOfEachKind)
{
    const QSizeF size(700, 500);
    const struct {
        const char* name;
        AnnotationLayer layer;
        QRectF expected;
    } cases[] = {
        // A highlight with no points: a square of the line width around the top-left corner.
        {"empty highlight", AnnotationLayer::highlight({}, kRed, 1), QRectF(-10, -10, 20, 20)},
        {"highlight", AnnotationLayer::highlight({{0.1, 0.2}, {0.5, 0.1}, {0.3, 0.4}}, kRed, 2),
         QRectF(70 - 20, 50 - 20, 280 + 40, 150 + 40)},
        // Start equals end: a square of twice the line width centred on the point.
        {"zero-length arrow", AnnotationLayer::arrow({0.5, 0.5}, {0.5, 0.5}, kRed, 1), QRectF(345, 245, 10, 10)},
        {"arrow", AnnotationLayer::arrow({0.9, 0.8}, {0.1, 0.2}, kRed, 0.6), QRectF(67, 97, 566, 306)},
        {"negative rectangle", AnnotationLayer::rectangle(QRectF(0.6, 0.5, -0.3, -0.2), kRed, 1),
         QRectF(210, 150, 210, 100)},
        {"mosaic", AnnotationLayer::mosaic(QRectF(0.5, 0.5, 0.6, 0.6)), QRectF(350, 250, 420, 300)},
        {"badge", AnnotationLayer::number(7, {0.5, 0.5}, kRed),
         QRectF(350 - 70 / 3.0, 250 - 70 / 3.0, 140 / 3.0, 140 / 3.0)},
        // A lens of radius 0 is still 24 units wide either way.
        {"lens of radius 0", AnnotationLayer::magnifier({0.5, 0.5}, 0, 2, kRed), QRectF(326, 226, 48, 48)},
        {"lens", AnnotationLayer::magnifier({0.5, 0.5}, 0.12, 2, kRed), QRectF(290, 190, 120, 120)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        expectRect(c.layer.pixelBounds(size), c.expected);
    }
    // A text measures as the pinned font draws it, lines broken only at line breaks.
    const QString words = QStringLiteral("注意\n此处 Wy");
    const AnnotationLayer text = AnnotationLayer::text(words, {0.2, 0.4}, kRed);
    expectRect(text.pixelBounds(size), QRectF(QPointF(140, 200), MarkupFont::textSize(words, 700 / 24.0)));
}

TEST(AnnotationLayerTest, TransformsMoveScaleAndTurnAboutThePlainCentre)
{
    const QSizeF size(1000, 500);
    const AnnotationLayer plain = AnnotationLayer::rectangle(QRectF(0.1, 0.2, 0.2, 0.2), kRed, 1); // 100,100 200×100
    // The identity maps every point to itself.
    const AnnotationLayer identity = AnnotationLayer::transformed(plain, {});
    expectRect(identity.pixelBounds(size), plain.pixelBounds(size));
    EXPECT_TRUE(plain.affineTransform(size).isIdentity());
    const QPointF probe(123, 456);
    EXPECT_NEAR(identity.affineTransform(size).map(probe).x(), probe.x(), kLayerTolerance);

    // A quarter turn swaps width and height about the centre (200, 150), then moves by the
    // translation times the picture size.
    const AnnotationLayer turned = AnnotationLayer::transformed(plain, {{0.1, -0.2}, 1, M_PI / 2});
    expectRect(turned.pixelBounds(size), QRectF(200 - 50 + 100, 150 - 100 - 100, 100, 200), 1e-6);
    // Positive angles turn clockwise on the y-down picture: the right edge's middle goes down.
    const QPointF right = turned.affineTransform(size).map(QPointF(300, 150));
    EXPECT_NEAR(right.x(), 200 + 100, 1e-6);
    EXPECT_NEAR(right.y(), 150 + 100 - 100, 1e-6);

    // Scale about the same centre.
    const AnnotationLayer doubled = AnnotationLayer::transformed(plain, {{0, 0}, 2, 0});
    expectRect(doubled.pixelBounds(size), QRectF(0, 50, 400, 200));

    // Wrapped twice: the base is the innermost layer; the geometry uses the outermost transform
    // about the centre of the plain layer's bounds.
    const AnnotationLayer twice =
        AnnotationLayer::transformed(AnnotationLayer::transformed(plain, {{0.3, 0.3}, 3, 1}), {{0, 0}, 2, 0});
    EXPECT_TRUE(twice.baseLayer().sharesPayloadWith(plain));
    EXPECT_TRUE(twice.affineTransform(size) == doubled.affineTransform(size));
    EXPECT_EQ(twice.transform(), (AnnotationTransform{{0, 0}, 2, 0}));
    EXPECT_EQ(plain.transform(), AnnotationTransform{});
}

TEST(AnnotationLayerTest, CopiesSharePayloads)
{
    QList<AnnotationLayer> layers{AnnotationLayer::text(QString(10000, u'字'), {0.1, 0.1}, kRed),
                                  AnnotationLayer::mosaic(QRectF(0, 0, 1, 1))};
    const AnnotationHistory history{layers, {layers, layers}, {}};
    const AnnotationHistory copy = history;
    EXPECT_TRUE(copy.undoStack[1][0].sharesPayloadWith(layers[0]));
    EXPECT_TRUE(copy.layers[1].sharesPayloadWith(history.layers[1]));
    EXPECT_FALSE(layers[0].sharesPayloadWith(layers[1]));
    EXPECT_EQ(layers[0].kind(), AnnotationLayer::Kind::Text);
    EXPECT_EQ(layers[0].as<AnnotationLayer::Mosaic>(), nullptr);
}
