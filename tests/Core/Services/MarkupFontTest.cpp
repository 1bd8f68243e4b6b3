#include "Core/Services/MarkupFont.h"

#include "Core/Services/ImageTestFiles.h"

#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

#include <gtest/gtest.h>

TEST(MarkupFontTest, IsThePinnedBoldCjkFace)
{
    const QFontInfo info(MarkupFont::font(40));
    EXPECT_EQ(info.family(), MarkupFont::kFamily);
    EXPECT_TRUE(info.bold());
}

TEST(MarkupFontTest, BreaksOnlyAtLineBreaks)
{
    EXPECT_EQ(MarkupFont::lines(QStringLiteral("a\r\nb\rc\nd\u2028e\u2029f")),
              (QStringList{"a", "b", "c", "d", "e", "f"}));
    EXPECT_EQ(MarkupFont::lines(QStringLiteral("one long line, no breaks")).size(), 1);
    EXPECT_EQ(MarkupFont::lines(QString()).size(), 1);
}

// What is measured is what is drawn, on pictures of two scales alike.
TEST(MarkupFontTest, DrawnTextFillsItsMeasuredBox)
{
    const QString text = QStringLiteral("注意此处\nHello, 世界 Wy");
    for (const double size : {26.0, 116.7}) {
        const QSizeF measured = MarkupFont::textSize(text, size);
        QImage image(int(measured.width()) + 40, int(measured.height()) + 40, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        MarkupFont::makeDrawable(image);
        QPainter painter(&image);
        painter.setPen(Qt::black);
        MarkupFont::drawLines(painter, text, QPointF(20, 20), size);
        painter.end();
        const QRect ink = ImageTestFiles::inkBounds(image, 128);
        const QRectF box(QPointF(20, 20), measured);
        SCOPED_TRACE(size);
        // Glyphs start just inside the box, end near its right edge and never leave it.
        EXPECT_GE(ink.left(), box.left() - 1);
        EXPECT_GE(ink.top(), box.top() - 1);
        EXPECT_LE(ink.right(), box.right() + 1);
        EXPECT_LE(ink.bottom(), box.bottom() + 1);
        EXPECT_GT(ink.width(), 0.85 * box.width());
        EXPECT_GT(ink.height(), 0.6 * box.height());
        // The outline path lies where the glyphs are.
        const QRectF outline = MarkupFont::outline(text, QPointF(20, 20), size).boundingRect();
        const double near = std::max(2.0, 0.05 * size);
        EXPECT_NEAR(outline.left(), ink.left(), near);
        EXPECT_NEAR(outline.right(), ink.right(), near);
        EXPECT_NEAR(outline.bottom(), ink.bottom(), near);
    }
}

// Emoji come from a colour font: they have no outline, and outlining a text that holds them
// leaves its measure as it was.
TEST(MarkupFontTest, EmojiKeepTheirMeasureAfterAnOutline)
{
    const QString text = QStringLiteral("A🙂B 标注");
    const QSizeF before = MarkupFont::textSize(text, 29);
    const QRectF outline = MarkupFont::outline(text, QPointF(0, 0), 29).boundingRect();
    EXPECT_EQ(MarkupFont::textSize(text, 29), before);
    EXPECT_LE(outline.right(), before.width() + 1);
    EXPECT_GT(outline.width(), 0.6 * before.width());
}
