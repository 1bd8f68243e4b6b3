#include "Platform/Vision/RectangleDetector.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <gtest/gtest.h>

#include <cmath>

namespace RectangleDetectorTestCases {

constexpr QSize pictureSize(400, 300);

// Dark shapes on white paper, each a polygon in pixels.
QImage drawn(const QList<QPolygonF>& shapes, QSize size = pictureSize, QColor ink = QColor(40, 40, 40))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    for (const QPolygonF& shape : shapes)
        painter.drawPolygon(shape);
    return image;
}

QPolygonF box(double left, double top, double right, double bottom)
{
    return QPolygonF{QPointF(left, top), QPointF(right, top), QPointF(right, bottom), QPointF(left, bottom)};
}

// The pixel corner (x, y down) of a picture of `size`, in the observation's bottom-left normalised space.
QPointF flipped(QPointF pixel, QSize size = pictureSize)
{
    return {pixel.x() / size.width(), 1 - pixel.y() / size.height()};
}

void expectCorner(const QPointF& found, const QPointF& expected, const char* what)
{
    EXPECT_NEAR(found.x(), expected.x(), 0.012) << what;
    EXPECT_NEAR(found.y(), expected.y(), 0.012) << what;
}

RectangleDetectionRequest permissive(int count = 24)
{
    RectangleDetectionRequest request;
    request.minimumAspectRatio = 0.1;
    request.maximumAspectRatio = 1;
    request.minimumSize = 0.05;
    request.maximumObservations = count;
    request.quadratureTolerance = 30;
    return request;
}

TEST(RectangleDetectorTest, ARectangleComesBackNamedInTheBottomLeftSpace)
{
    const QList<RectangleObservation> found = RectangleDetector::detect(drawn({box(100, 50, 300, 200)}), permissive());
    ASSERT_EQ(found.size(), 1);
    const RectangleObservation& r = found.first();
    expectCorner(r.topLeft, flipped({100, 50}), "topLeft");
    expectCorner(r.topRight, flipped({300, 50}), "topRight");
    expectCorner(r.bottomRight, flipped({300, 200}), "bottomRight");
    expectCorner(r.bottomLeft, flipped({100, 200}), "bottomLeft");
    EXPECT_NEAR(r.boundingBox.left(), 0.25, 0.012);
    EXPECT_NEAR(r.boundingBox.bottom(), 1 - 50 / 300.0, 0.012); // QRectF's bottom is its larger y
    EXPECT_GT(r.confidence, 0.8);
    EXPECT_LE(r.confidence, 1.0);
}

TEST(RectangleDetectorTest, RoundedAndCutOffCornersComeBackWhereTheSidesMeet)
{
    // Rounded corners (an ID card's are 3.7 % of its width) are no corners of the hull; the
    // rectangle's corners are where its straight sides meet, whatever the radius.
    for (const double radius : {0.0, 4.0, 8.0, 14.0, 20.0}) {
        QImage image(pictureSize, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Turned 6° about the picture's centre.
            painter.translate(200, 150);
            painter.rotate(6);
            painter.translate(-200, -150);
            QPainterPath card;
            card.addRoundedRect(QRectF(100, 87, 200, 126), radius, radius);
            painter.fillPath(card, QColor(40, 40, 40));
        }
        const QList<RectangleObservation> found = RectangleDetector::detect(image, permissive());
        ASSERT_FALSE(found.isEmpty()) << "radius " << radius;
        const QTransform turn = QTransform().translate(200, 150).rotate(6).translate(-200, -150);
        const std::string what = "radius " + std::to_string(radius);
        expectCorner(found.first().topLeft, flipped(turn.map(QPointF(100, 87))), what.c_str());
        expectCorner(found.first().topRight, flipped(turn.map(QPointF(300, 87))), what.c_str());
        expectCorner(found.first().bottomRight, flipped(turn.map(QPointF(300, 213))), what.c_str());
        expectCorner(found.first().bottomLeft, flipped(turn.map(QPointF(100, 213))), what.c_str());
    }

    // A sheet whose upper-left corner lies 2 % past the top of the picture: its outline is closed
    // by the frame, and the corner comes back where the sides meet, outside 0…1.
    const QPolygonF sheet{QPointF(110, -6), QPointF(300, 22), QPointF(284, 232), QPointF(94, 204)};
    const QList<RectangleObservation> beyond = RectangleDetector::detect(drawn({sheet}), permissive());
    ASSERT_FALSE(beyond.isEmpty());
    const RectangleObservation& r = beyond.first();
    expectCorner(r.topLeft, flipped(sheet[0]), "beyond: topLeft");
    EXPECT_GT(r.topLeft.y(), 1.0);
    expectCorner(r.topRight, flipped(sheet[1]), "beyond: topRight");
    expectCorner(r.bottomRight, flipped(sheet[2]), "beyond: bottomRight");
    expectCorner(r.bottomLeft, flipped(sheet[3]), "beyond: bottomLeft");
    // The frame itself is no rectangle: a blank picture has none.
    QImage blank(pictureSize, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_TRUE(RectangleDetector::detect(blank, permissive()).isEmpty());
}

TEST(RectangleDetectorTest, NamingStartsNearestTheUpperLeftDiagonalEvenAt45Degrees)
{
    const QPointF centre(200, 150);
    const auto turned = [&](double degrees) {
        QPolygonF square;
        const double r = 90, a = degrees * M_PI / 180;
        for (int i = 0; i < 4; ++i) {
            const double angle = a + (i * 90 - 135) * M_PI / 180; // starts at the upper left
            square << centre + QPointF(r * std::cos(angle), r * std::sin(angle));
        }
        return square;
    };
    // Turned 20° clockwise: the corner that was upper left is still named topLeft.
    const QPolygonF twenty = turned(20);
    QList<RectangleObservation> found = RectangleDetector::detect(drawn({twenty}), permissive());
    ASSERT_EQ(found.size(), 1);
    expectCorner(found.first().topLeft, flipped(twenty[0]), "20° topLeft");
    expectCorner(found.first().bottomRight, flipped(twenty[2]), "20° bottomRight");
    // Exactly 45°: a diamond; the left corner (counter-clockwise of the diagonal) is topLeft and the
    // top corner topRight.
    found = RectangleDetector::detect(drawn({turned(45)}), permissive());
    ASSERT_EQ(found.size(), 1);
    expectCorner(found.first().topLeft, flipped(centre + QPointF(-90, 0)), "45° topLeft");
    expectCorner(found.first().topRight, flipped(centre + QPointF(0, -90)), "45° topRight");
}

TEST(RectangleDetectorTest, TheRequestSettingsAreHonoured)
{
    // A parallelogram with corners of 55° and 125° (35° off square).
    const QImage slantedPicture =
        drawn({QPolygonF{QPointF(120, 80), QPointF(280, 80), QPointF(196, 200), QPointF(36, 200)}});
    RectangleDetectionRequest strict = permissive();
    EXPECT_TRUE(RectangleDetector::detect(slantedPicture, strict).isEmpty()) << "tolerance 30";
    strict.quadratureTolerance = 45;
    EXPECT_EQ(RectangleDetector::detect(slantedPicture, strict).size(), 1) << "tolerance 45";

    // A strip four times as long as high: ratio 0.25.
    const QImage strip = drawn({box(80, 130, 320, 190)});
    RectangleDetectionRequest ratio = permissive();
    ratio.minimumAspectRatio = 0.3;
    EXPECT_TRUE(RectangleDetector::detect(strip, ratio).isEmpty()) << "below the least ratio";
    ratio.minimumAspectRatio = 0.2;
    EXPECT_EQ(RectangleDetector::detect(strip, ratio).size(), 1);
    ratio.maximumAspectRatio = 0.2;
    EXPECT_TRUE(RectangleDetector::detect(strip, ratio).isEmpty()) << "above the largest ratio";

    // A small square whose side is 10 % of the picture's shorter side.
    const QImage small = drawn({box(180, 135, 210, 165)});
    RectangleDetectionRequest size = permissive();
    size.minimumSize = 0.2;
    EXPECT_TRUE(RectangleDetector::detect(small, size).isEmpty());
    size.minimumSize = 0.06;
    EXPECT_EQ(RectangleDetector::detect(small, size).size(), 1);

    // Three separate rectangles: at most as many as asked for; none above a confidence of 1.
    const QImage three = drawn({box(20, 20, 120, 120), box(160, 40, 240, 200), box(280, 150, 380, 280)});
    EXPECT_EQ(RectangleDetector::detect(three, permissive(24)).size(), 3);
    EXPECT_EQ(RectangleDetector::detect(three, permissive(2)).size(), 2);
    RectangleDetectionRequest sure = permissive();
    sure.minimumConfidence = 1.01;
    EXPECT_TRUE(RectangleDetector::detect(three, sure).isEmpty());
}

TEST(RectangleDetectorTest, AnOutlinedRectangleIsFoundOnce)
{
    // A frame with a thick border has an inner and an outer outline: near-duplicates are dropped.
    QImage picture(pictureSize, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.setPen(QPen(QColor(30, 30, 30), 6));
    painter.drawRect(QRectF(100, 60, 200, 180));
    painter.end();
    EXPECT_EQ(RectangleDetector::detect(picture, permissive()).size(), 1);
}

TEST(RectangleDetectorTest, OrientationTurnsThePictureBeforeAnalysis)
{
    // A square in the upper-left corner of a landscape picture; turned a quarter clockwise, the
    // picture is portrait and the square sits in its upper-right corner.
    const QImage picture = drawn({box(20, 20, 120, 120)});
    const QList<RectangleObservation> found = RectangleDetector::detect(picture, permissive(), ImageOrientation::right);
    ASSERT_EQ(found.size(), 1);
    const QSize turned(300, 400);
    expectCorner(found.first().topRight, flipped({280, 20}, turned), "topRight");
    expectCorner(found.first().bottomLeft, flipped({180, 120}, turned), "bottomLeft");
}

TEST(RectangleDetectorTest, OddPicturesNeverFail)
{
    const QImage sheet = drawn({box(100, 50, 300, 200)});
    QImage alpha(pictureSize, QImage::Format_ARGB32);
    alpha.fill(Qt::transparent);
    {
        QPainter painter(&alpha);
        painter.fillRect(QRectF(100, 50, 200, 150), QColor(40, 40, 40));
    }
    for (const QImage& picture :
         {sheet.convertToFormat(QImage::Format_Grayscale8), sheet.convertToFormat(QImage::Format_RGBA64),
          sheet.convertToFormat(QImage::Format_Indexed8), alpha})
        EXPECT_EQ(RectangleDetector::detect(picture, permissive()).size(), 1) << picture.format();
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    QImage needle(1, 5000, QImage::Format_RGB32);
    needle.fill(Qt::black);
    QImage gradient(pictureSize, QImage::Format_RGB32);
    {
        QPainter painter(&gradient);
        QLinearGradient light(0, 0, 400, 300);
        light.setColorAt(0, Qt::white);
        light.setColorAt(1, Qt::darkGray);
        painter.fillRect(gradient.rect(), light);
    }
    for (const QImage& picture : {QImage(), dot, needle, gradient})
        EXPECT_TRUE(RectangleDetector::detect(picture, permissive()).isEmpty()) << picture.width();
}

} // namespace RectangleDetectorTestCases
