#include "Shared/Components/LineLimitedLabel.h"

#include <QFont>

#include <gtest/gtest.h>

// The wrapped lines follow every change of the text, the font and the width, however often
// layouts asked before at the same width.
TEST(LineLimitedLabel, LinesFollowTheTextTheFontAndTheWidth)
{
    const QString longText = QStringLiteral("Scan document photos, recognize their text and save them as one PDF "
                                            "with every page straightened and cleaned");
    LineLimitedLabel label(longText, 3);
    QFont font = label.font();
    font.setPixelSize(13);
    label.setFont(font);
    const int width = 220;
    const QStringList three = label.visibleLines(width);
    ASSERT_EQ(three.size(), 3);
    EXPECT_TRUE(three.last().endsWith(QChar(0x2026)));
    EXPECT_EQ(label.visibleLines(width), three); // asked again: the same answer
    EXPECT_EQ(label.heightForWidth(width), 3 * label.fontMetrics().lineSpacing());

    label.setText(QStringLiteral("Short"));
    EXPECT_EQ(label.visibleLines(width), QStringList{QStringLiteral("Short")});
    EXPECT_EQ(label.heightForWidth(width), label.fontMetrics().lineSpacing());

    label.setText(longText);
    EXPECT_EQ(label.visibleLines(width), three);
    EXPECT_GT(label.visibleLines(2000).size(), 0);
    EXPECT_EQ(label.visibleLines(2000).size(), 1); // wide enough for one line
    EXPECT_EQ(label.visibleLines(width), three);

    // Another font: the lines a fresh label draws with it, at a width asked before.
    const int wide = 600;
    const QStringList before = label.visibleLines(wide);
    font.setPixelSize(7);
    label.setFont(font);
    LineLimitedLabel fresh(longText, 3);
    fresh.setFont(font);
    EXPECT_EQ(label.visibleLines(wide), fresh.visibleLines(wide));
    EXPECT_LT(label.visibleLines(wide).size(), before.size());
    EXPECT_EQ(label.heightForWidth(wide), int(fresh.visibleLines(wide).size()) * label.fontMetrics().lineSpacing());

    label.setText(QString());
    EXPECT_TRUE(label.visibleLines(width).isEmpty());
    EXPECT_EQ(label.heightForWidth(width), 0);
}
