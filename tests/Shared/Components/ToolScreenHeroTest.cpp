/*
 * Lays three hero cards out on one 640 px page, shows it, saves a screenshot and then inspects the
 * cards. They differ in what leads to their artwork: a tool id, a title with a symbol, and a title
 * and symbol that match nothing. The size and subtitle checks need the page shown first, because
 * the layout has to give the cards their geometry before it is read.
 */
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/LineLimitedLabel.h"
#include "Shared/Components/ToolArtworkView.h"
#include "Support/Screenshot.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ToolScreenHero, ShowsTheResolvedIllustrationOrNoTileAndSpansTheWidth)
{
    QWidget page;
    page.setFixedWidth(640);
    auto* column = new QVBoxLayout(&page);
    // The side margins leave 640 - 2 × 20 = 600 px, the width each card must fill below.
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    auto* byId = new ToolScreenHero(QStringLiteral("tool.privacy-redaction.title"),
                                    QStringLiteral("tool.privacy-redaction.subtitle"), QStringLiteral("eye.slash"),
                                    ToolCategory::Enhancement, std::nullopt, QStringLiteral("privacy-redaction"));
    auto* longText = new ToolScreenHero(
        QStringLiteral("tool.collage.title"),
        QStringLiteral("A description long enough to need more than two lines in this card, so the rest of it is cut "
                       "off with an ellipsis at the end of the second line, however much more text follows here."),
        QStringLiteral("square.grid.2x2"), ToolCategory::Enhancement);
    auto* noMatch = new ToolScreenHero(QStringLiteral("Nothing Like It"), QStringLiteral("Plain subtitle"),
                                       QStringLiteral("questionmark.square"), ToolCategory::Documents);
    for (QWidget* w : {static_cast<QWidget*>(byId), static_cast<QWidget*>(longText), static_cast<QWidget*>(noMatch)})
        column->addWidget(w);
    // The stretch takes the height left over in the page, so the cards are not pulled apart to
    // fill it.
    column->addStretch();
    page.resize(640, 460);
    page.show();
    saveScreenshot(&page, QStringLiteral("tool-screen-hero"));

    const auto* art = byId->findChild<ToolArtworkView*>();
    ASSERT_NE(art, nullptr);
    EXPECT_EQ(art->artwork(), (ToolArtwork{QStringLiteral("ToolArtImageSuite"), 3, 3, 8}));
    EXPECT_EQ(art->size(), QSize(72, 72));
    EXPECT_EQ(longText->findChild<ToolArtworkView*>()->artwork().imageName, u"ToolArtImageEditingSuite");
    // Without a match the card holds no artwork view at all, not an empty one.
    EXPECT_EQ(noMatch->findChild<ToolArtworkView*>(), nullptr);
    for (const ToolScreenHero* hero : {byId, longText, noMatch})
        EXPECT_EQ(hero->width(), 600);
    EXPECT_EQ(byId->objectName(), u"tool-screen-hero");

    const auto* subtitle = longText->findChild<LineLimitedLabel*>();
    ASSERT_NE(subtitle, nullptr);
    // The lines are asked for at the width the label really got, so the wrapping matches what is
    // on screen.
    const QStringList lines = subtitle->visibleLines(subtitle->width());
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines.last().endsWith(QChar(0x2026))) << lines.last().toStdString();
    // The label must be as tall as its cut text needs at this width, with no clipped line and no
    // spare space.
    EXPECT_EQ(subtitle->height(), subtitle->heightForWidth(subtitle->width()));
}
