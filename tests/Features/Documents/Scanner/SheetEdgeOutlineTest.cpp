#include "Features/Documents/Scanner/SheetEdgeOutline.h"

#include "Support/DocumentPhotoGenerator.h"

#include <QImage>
#include <QPainter>
#include <QPolygonF>
#include <QRandomGenerator>

#include <gtest/gtest.h>

namespace SheetEdgeOutlineTestCases {

constexpr QSize photoSize(800, 600);

// A desk of `base` colour with a busy grain of pale and dark flecks, which breaks a sheet's region
// by threshold.
QImage busyDesk(QColor base)
{
    QImage image(photoSize, QImage::Format_RGB32);
    image.fill(base);
    QPainter painter(&image);
    QRandomGenerator random(9);
    for (int i = 0; i < 900; ++i) {
        const int shade = random.bounded(2) == 0 ? 245 : 40;
        painter.fillRect(QRectF(random.bounded(photoSize.width()), random.bounded(photoSize.height()),
                                random.bounded(4, 30), random.bounded(2, 6)),
                         QColor(shade, shade, shade));
    }
    return image;
}

// A printed page warped onto `corners` (pixels; may lie past the frame).
void layPage(QImage& image, const QPolygonF& corners)
{
    const QImage page = DocumentPhotoGenerator::printedPage(QSize(424, 600), 3);
    QTransform transform;
    const QRectF r(page.rect());
    ASSERT_TRUE(QTransform::quadToQuad(QPolygonF{r.topLeft(), r.topRight(), r.bottomRight(), r.bottomLeft()}, corners,
                                       transform));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setTransform(transform);
    painter.drawImage(0, 0, page);
}

void expectCorners(const std::optional<DocumentQuad>& found, const QPolygonF& expected, const char* what)
{
    ASSERT_TRUE(found.has_value()) << what;
    const QPointF corners[] = {found->topLeft, found->topRight, found->bottomRight, found->bottomLeft};
    for (int i = 0; i < 4; ++i) {
        const QPointF clamped(std::clamp(expected[i].x(), 0.0, photoSize.width() - 1.0) / (photoSize.width() - 1),
                              std::clamp(expected[i].y(), 0.0, photoSize.height() - 1.0) / (photoSize.height() - 1));
        const QPointF got(std::clamp(corners[i].x(), 0.0, 1.0), std::clamp(corners[i].y(), 0.0, 1.0));
        EXPECT_NEAR(got.x(), clamped.x(), 0.015) << what << " corner " << i;
        EXPECT_NEAR(got.y(), clamped.y(), 0.015) << what << " corner " << i;
    }
}

TEST(SheetEdgeOutlineTest, ASheetIsOutlinedByItsEdgesOnBusyAndPaleDesksAndPastTheFrame)
{
    const struct {
        const char* name;
        QColor desk;
        QPolygonF page;
    } cases[] = {
        {"on a busy brown desk", QColor(120, 85, 60),
         QPolygonF{QPointF(250, 80), QPointF(560, 100), QPointF(545, 530), QPointF(230, 510)}},
        {"pale on a pale, coloured desk", QColor(215, 205, 175),
         QPolygonF{QPointF(240, 70), QPointF(540, 90), QPointF(530, 520), QPointF(225, 505)}},
        // Its top runs 3 % past the frame: the frame stands for that side.
        {"past the top", QColor(90, 110, 140),
         QPolygonF{QPointF(260, -18), QPointF(570, -10), QPointF(560, 450), QPointF(250, 440)}},
        // Its lower left corner lies past the left side.
        {"a corner past the left", QColor(90, 110, 140),
         QPolygonF{QPointF(20, 60), QPointF(330, 90), QPointF(300, 540), QPointF(-15, 510)}},
    };
    for (const auto& c : cases) {
        QImage image = busyDesk(c.desk);
        layPage(image, c.page);
        expectCorners(SheetEdgeOutline::find(image), c.page, c.name);
    }
}

TEST(SheetEdgeOutlineTest, NoPrintedSheetNoOutline)
{
    // A desk alone; a blank pale board (no print) on it; a bright band along the frame, as sky.
    QImage board = busyDesk(QColor(120, 85, 60));
    QPainter(&board).fillRect(QRectF(250, 100, 300, 400), QColor(240, 238, 230));
    QImage sky = busyDesk(QColor(70, 90, 60));
    QPainter(&sky).fillRect(QRectF(0, 0, 800, 220), QColor(235, 240, 245));
    for (const QImage& picture : {QImage(), busyDesk(QColor(120, 85, 60)), board, sky})
        EXPECT_FALSE(SheetEdgeOutline::find(picture).has_value()) << picture.width();
}

} // namespace SheetEdgeOutlineTestCases
