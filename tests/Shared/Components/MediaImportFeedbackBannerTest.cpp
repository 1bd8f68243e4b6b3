/*
 * Puts one banner in a page 420 wide, checks its text, accessible name and width for a partial
 * import, then feeds the same banner further counts to see it hide and return.
 */
#include "Shared/Components/MediaImportFeedbackBanner.h"
#include "Core/Localization/AppLocalization.h"
#include "Support/Screenshot.h"

#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(MediaImportFeedbackBanner, ShowsOnlyForAPartialImport)
{
    QWidget page;
    page.setFixedWidth(420);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 20);
    auto* banner = new MediaImportFeedbackBanner(MediaImportFeedback{5, 3});
    column->addWidget(banner);
    column->addStretch();
    page.resize(420, 120);
    // The banner can only report itself visible once its page is shown.
    page.show();
    saveScreenshot(&page, QStringLiteral("media-import-banner"));

    EXPECT_EQ(banner->objectName(), u"media-import-banner");
    EXPECT_TRUE(banner->isVisible());
    // The arguments are imported and left out: 3 of 5 gives 3 and 5 - 3 = 2.
    const QString partial = AppLocalization::format(QStringLiteral("media-import.partial.format"), {3, 2});
    EXPECT_EQ(banner->text(), partial);
    EXPECT_EQ(banner->accessibleName(), partial);
    // 420 less the two side margins of 20.
    EXPECT_EQ(banner->width(), 380);

    struct Case {
        int requested;
        int imported;
        bool shown;
    };
    // Shown only when some but not all items arrived: 0 of 5 and 5 of 5 both hide it and empty its
    // text.
    for (const Case& c :
         {Case{5, 0, false}, Case{5, 5, false}, Case{0, 0, false}, Case{2, 1, true}, Case{5, 3, true}}) {
        banner->setFeedback({c.requested, c.imported});
        EXPECT_EQ(banner->isVisible(), c.shown) << c.imported << " of " << c.requested;
        EXPECT_EQ(banner->text().isEmpty(), !c.shown) << c.imported << " of " << c.requested;
    }
}
