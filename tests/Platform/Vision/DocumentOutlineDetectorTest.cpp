/*
 * Draws synthetic 640 by 480 photos of a pale printed sheet on a darker desk and checks the
 * corners that the document detector reports for them. Sheets are given as pixel polygons with y
 * down, ordered upper left, upper right, lower right, lower left. Expected corners are converted
 * to the observations' normalised space, whose origin is at the bottom left, before they are
 * compared. Pictures without a sheet must give an empty result.
 */
#include "Platform/Vision/DocumentOutlineDetector.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QTransform>

#include <gtest/gtest.h>

namespace DocumentOutlineDetectorTestCases {

constexpr QSize photoSize(640, 480);

// A pale sheet with lines of dark print on a darker desk.
QImage sheetOnDesk(const QPolygonF& sheet, QColor desk = QColor(110, 80, 55))
{
    QImage image(photoSize, QImage::Format_RGB32);
    image.fill(desk);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(245, 244, 238));
    painter.drawPolygon(sheet);
    // Insets the print area by 30 pixels a side. For a sheet 30 pixels square it turns inside out,
    // with top 250 and bottom 220, so the loop below draws no print.
    const QRectF inside = sheet.boundingRect().adjusted(30, 30, -30, -30);
    painter.setBrush(QColor(30, 30, 30));
    for (double y = inside.top(); y < inside.bottom(); y += 18)
        painter.drawRect(QRectF(inside.left() + 20, y, inside.width() * 0.5, 5));
    return image;
}

QPointF flipped(QPointF pixel)
{
    // The pixel (230, 70) becomes (0.359, 0.854): 230 / 640 across and 1 - 70 / 480 up.
    return {pixel.x() / photoSize.width(), 1 - pixel.y() / photoSize.height()};
}

void expectCorner(const QPointF& found, const QPointF& expected, const char* what)
{
    // On a 640 by 480 picture the tolerance of 0.015 is 9.6 pixels across and 7.2 pixels down.
    EXPECT_NEAR(found.x(), expected.x(), 0.015) << what;
    EXPECT_NEAR(found.y(), expected.y(), 0.015) << what;
}

TEST(DocumentOutlineDetectorTest, APaleSheetIsOutlined)
{
    // Turned about 12° and narrower at the far edge.
    const QPolygonF sheet{QPointF(230, 70), QPointF(430, 110), QPointF(400, 420), QPointF(170, 380)};
    const QList<RectangleObservation> found = DocumentOutlineDetector::detect(sheetOnDesk(sheet));
    // Leaves the test when the count is wrong, so first() below never runs on an empty list.
    ASSERT_EQ(found.size(), 1);
    expectCorner(found.first().topLeft, flipped(sheet[0]), "topLeft");
    expectCorner(found.first().topRight, flipped(sheet[1]), "topRight");
    expectCorner(found.first().bottomRight, flipped(sheet[2]), "bottomRight");
    expectCorner(found.first().bottomLeft, flipped(sheet[3]), "bottomLeft");
    EXPECT_GT(found.first().confidence, 0.9);
}

TEST(DocumentOutlineDetectorTest, NoSheetNoOutline)
{
    QImage desk(photoSize, QImage::Format_RGB32);
    desk.fill(QColor(110, 80, 55));
    QImage paperEverywhere(photoSize, QImage::Format_RGB32);
    paperEverywhere.fill(QColor(245, 244, 238));
    QImage crumb = sheetOnDesk(QPolygonF{QPointF(300, 220), QPointF(330, 220), QPointF(330, 250), QPointF(300, 250)});
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::white);
    QImage needle(1, 5000, QImage::Format_Grayscale8);
    needle.fill(255);
    for (const QImage& picture : {QImage(), desk, paperEverywhere, crumb, dot, needle})
        EXPECT_TRUE(DocumentOutlineDetector::detect(picture).isEmpty()) << picture.width() << "x" << picture.height();
}

TEST(DocumentOutlineDetectorTest, ASheetTheFrameCutsOffIsOutlinedUpToTheFrame)
{
    // Its top runs past the picture's top: the frame stands for that side.
    const QPolygonF sheet{QPointF(200, -15), QPointF(440, -15), QPointF(450, 400), QPointF(190, 400)};
    const QList<RectangleObservation> found = DocumentOutlineDetector::detect(sheetOnDesk(sheet));
    ASSERT_EQ(found.size(), 1);
    // The left side moves 10 pixels across over its 415 pixels of height. It has covered 15 of
    // them at the frame, so it crosses y = 0 at x = 199.64, and the right side at 440.36.
    expectCorner(found.first().topLeft, flipped(QPointF(200 - 10 * 15.0 / 415, 0)), "topLeft");
    expectCorner(found.first().topRight, flipped(QPointF(440 + 10 * 15.0 / 415, 0)), "topRight");
    expectCorner(found.first().bottomRight, flipped(sheet[2]), "bottomRight");
    expectCorner(found.first().bottomLeft, flipped(sheet[3]), "bottomLeft");

    // A bright patch in a corner without print (a sky, a wall) is no sheet.
    QImage sky(photoSize, QImage::Format_RGB32);
    sky.fill(QColor(110, 80, 55));
    // The temporary painter ends with this statement, so the drawing is finished before the
    // detector reads the picture.
    QPainter(&sky).fillRect(QRectF(0, 0, 300, 200), QColor(235, 240, 245));
    EXPECT_TRUE(DocumentOutlineDetector::detect(sky).isEmpty());
}

TEST(DocumentOutlineDetectorTest, OrientationTurnsThePictureFirst)
{
    const QPolygonF sheet{QPointF(80, 60), QPointF(300, 60), QPointF(300, 400), QPointF(80, 400)};
    const QList<RectangleObservation> found =
        DocumentOutlineDetector::detect(sheetOnDesk(sheet), ImageOrientation::down);
    ASSERT_EQ(found.size(), 1);
    // Half a turn: the sheet's lower-right corner (300, 400) is now the upper left at (340, 80).
    EXPECT_NEAR(found.first().topLeft.x(), 340.0 / 640, 0.015);
    // Half a turn keeps the size at 640 by 480, so the same divisors still apply.
    EXPECT_NEAR(found.first().topLeft.y(), 1 - 80.0 / 480, 0.015);
}

} // namespace DocumentOutlineDetectorTestCases
