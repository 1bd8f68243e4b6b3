#include "Platform/Vision/CardOutlineDetector.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRandomGenerator>
#include <QTransform>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace CardOutlineDetectorTestCases {

using Corners = std::array<QPointF, 4>; // pixels, y down: top left, top right, bottom right, bottom left

// A pale ID-1 card face `width` pixels wide with rounded corners (3.7 % of its width) and a few
// lines of print, centred at `centre` and turned `turn` degrees; returns where its straight edges
// meet.
Corners drawCard(QImage& image, QPointF centre, double width, double turn, QColor face = QColor(228, 236, 244),
                 double aspect = 1.585)
{
    const double height = width / aspect;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QTransform placement;
    placement.translate(centre.x(), centre.y());
    placement.rotate(turn);
    painter.setTransform(placement);
    QPainterPath outline;
    const QRectF card(-width / 2, -height / 2, width, height);
    outline.addRoundedRect(card, 0.037 * width, 0.037 * width);
    painter.fillPath(outline, face);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(40, 44, 56));
    for (int line = 0; line < 4; ++line)
        painter.drawRect(QRectF(card.left() + width * 0.08, card.top() + height * (0.15 + 0.18 * line),
                                width * (0.5 - 0.06 * line), height * 0.06));
    return {placement.map(card.topLeft()), placement.map(card.topRight()), placement.map(card.bottomRight()),
            placement.map(card.bottomLeft())};
}

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// A busy desk: many small patches of varied colour, as leaves or a patterned cloth.
QImage busyDesk(QSize size, quint32 seed)
{
    QImage image = filled(size, QColor(120, 90, 60));
    QRandomGenerator random(seed);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 900; ++i) {
        painter.setBrush(QColor(random.bounded(40, 200), random.bounded(40, 160), random.bounded(20, 120)));
        const QPointF c(random.bounded(size.width()), random.bounded(size.height()));
        painter.drawEllipse(c, random.bounded(4, 24), random.bounded(4, 24));
    }
    return image;
}

QImage chequered(QSize size, int square)
{
    QImage image = filled(size, Qt::white);
    QPainter painter(&image);
    for (int y = 0; y < size.height(); y += square)
        for (int x = 0; x < size.width(); x += square)
            if ((x / square + y / square) % 2 == 0)
                painter.fillRect(QRect(x, y, square, square), QColor(30, 30, 30));
    return image;
}

// The observation's corners (bottom-left normalised) as pixels, y down, in the same names.
Corners pixels(const RectangleObservation& o, QSize size)
{
    const auto p = [&](const QPointF& n) { return QPointF(n.x() * size.width(), (1 - n.y()) * size.height()); };
    return {p(o.topLeft), p(o.topRight), p(o.bottomRight), p(o.bottomLeft)};
}

// The largest distance from each expected corner to the nearest found one.
double worstCornerDistance(const Corners& found, const Corners& expected)
{
    double worst = 0;
    for (const QPointF& e : expected) {
        double nearest = 1e9;
        for (const QPointF& f : found)
            nearest = std::min(nearest, std::hypot(f.x() - e.x(), f.y() - e.y()));
        worst = std::max(worst, nearest);
    }
    return worst;
}

TEST(CardOutlineDetectorTest, CardsAreOutlinedWhereTheirStraightEdgesMeet)
{
    struct Case {
        const char* name;
        QImage image;
        Corners card;
    };
    std::vector<Case> cases;
    {
        // Pale on pale: the face a few levels off white paper.
        QImage image = filled({800, 600}, QColor(246, 246, 244));
        const Corners card = drawCard(image, {380, 320}, 260, 17);
        cases.push_back({"pale card on white paper", image, card});
    }
    {
        // A cup standing against one side: the outlines run into each other.
        QImage image = filled({800, 600}, QColor(150, 120, 90));
        const Corners card = drawCard(image, {400, 300}, 240, -8);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(235, 235, 230));
        painter.drawEllipse(QPointF(592, 280), 70, 70);
        painter.setBrush(QColor(70, 40, 25));
        painter.drawEllipse(QPointF(592, 280), 52, 52);
        cases.push_back({"card against a cup", image, card});
    }
    {
        QImage image = busyDesk({800, 600}, 5);
        const Corners card = drawCard(image, {300, 280}, 200, 95);
        cases.push_back({"card turned upright on a busy desk", image, card});
    }
    {
        // Held at arm's length in a portrait frame: its longer side 18 % of the frame's width.
        QImage image = busyDesk({600, 800}, 9);
        const Corners card = drawCard(image, {320, 500}, 110, -25);
        cases.push_back({"small card in a portrait frame", image, card});
    }
    for (const Case& c : cases) {
        const QList<RectangleObservation> found = CardOutlineDetector::detect(c.image);
        ASSERT_FALSE(found.isEmpty()) << c.name;
        const double longer = std::hypot(c.card[1].x() - c.card[0].x(), c.card[1].y() - c.card[0].y());
        EXPECT_LE(worstCornerDistance(pixels(found.first(), c.image.size()), c.card), 0.02 * longer) << c.name;
        EXPECT_GT(found.first().confidence, 0.75) << c.name;
    }
}

TEST(CardOutlineDetectorTest, NothingCardShapedGivesNoOutline)
{
    QImage playingCard = busyDesk({800, 600}, 3);
    drawCard(playingCard, {400, 300}, 200, 10, QColor(245, 245, 245), 88.0 / 63); // 1.40 wide
    QImage square = filled({800, 600}, QColor(90, 110, 80));
    drawCard(square, {400, 300}, 200, 30, QColor(230, 230, 230), 1.0);
    QImage tooSmall = filled({800, 600}, QColor(90, 110, 80));
    drawCard(tooSmall, {400, 300}, 50, 0); // longer side under a tenth of the shorter side
    QImage pastTheFrame = filled({800, 600}, QColor(90, 110, 80));
    drawCard(pastTheFrame, {760, 300}, 240, 0);
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::black);
    const struct {
        const char* name;
        QImage image;
    } cases[] = {
        {"plain grey", filled({800, 600}, QColor(128, 128, 128))},
        {"busy desk", busyDesk({800, 600}, 11)},
        {"chequerboard", chequered({800, 600}, 70)},
        {"playing card's proportions", playingCard},
        {"square tile", square},
        {"card too small", tooSmall},
        {"card running past the frame", pastTheFrame},
        {"1 x 1", dot},
        {"null", QImage()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(CardOutlineDetector::detect(c.image).isEmpty()) << c.name;
}

} // namespace CardOutlineDetectorTestCases
