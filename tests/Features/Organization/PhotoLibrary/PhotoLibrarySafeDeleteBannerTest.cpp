/*
 * Checks the banner shown after a delete: its texts, when the size pill appears, what its two
 * buttons do and how it slides in. Each test puts a new banner on a small page, drives it through
 * its setters and clicks, and finds the parts by object name. Showing the banner starts the slide,
 * so a test that wants the settled look calls finishAppearance after show.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/ByteCountFormatter.h"
#include "Support/Screenshot.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {
// Stands in for the handler of the address: records what the banner opens.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    // Filled by the slot below, which QDesktopServices calls by its name "open"; that is why it
    // must be a slot on a QObject and keep that name.
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// The banner is created without a parent and passes to the page through the layout, so the page
// deletes it.
struct BannerPage {
    QWidget page;
    PhotoLibrarySafeDeleteBanner* banner = new PhotoLibrarySafeDeleteBanner;

    BannerPage()
    {
        auto* column = new QVBoxLayout(&page);
        column->setContentsMargins(16, 16, 16, 16);
        column->addWidget(banner);
        column->addStretch(1);
        page.resize(440, 140);
    }
};
} // namespace

TEST(PhotoLibrarySafeDeleteBanner, ShowsTheSizePillOnlyForAMeasuredSize)
{
    BannerPage page;
    page.banner->setDeletedCount(8);
    page.page.show();
    page.banner->finishAppearance();
    auto* pill = page.banner->findChild<QLabel*>(QStringLiteral("safe-delete-banner-size"));
    ASSERT_TRUE(pill);
    EXPECT_EQ(page.banner->findChild<QLabel*>(QStringLiteral("safe-delete-banner-title"))->text(),
              AppLocalization::format(QStringLiteral("photo.safe-delete-banner.format"), {8}));
    EXPECT_EQ(page.banner->findChild<QLabel*>(QStringLiteral("safe-delete-banner-note"))->text(),
              AppLocalization::string(QStringLiteral("已安全移至系统「最近删除」，30 天内可在系统相册随时一键复原")));

    struct Case {
        qint64 bytes;
        bool pill;
    };
    // Zero and negative sizes mean nothing was measured. One banner goes through all the rows, so
    // the step from -5 to 1 also proves that a hidden pill comes back.
    for (const Case& c : {Case{0, false}, Case{-5, false}, Case{1, true}, Case{36'400'000, true}}) {
        page.banner->setDeletedBytes(c.bytes);
        EXPECT_EQ(pill->isVisibleTo(page.banner), c.pill) << c.bytes;
        if (c.pill) {
            // The expected text is built with the same format key and byte formatter, so the check
            // holds in whatever language the app runs.
            EXPECT_EQ(pill->text(),
                      AppLocalization::format(QStringLiteral("释放 %@"), {ByteCountFormatter::fileString(c.bytes)}))
                << c.bytes;
        }
        saveScreenshot(&page.page, QStringLiteral("photo-safe-delete-banner-") + QString::number(c.bytes));
    }
}

TEST(PhotoLibrarySafeDeleteBanner, CloseCallsDismissOncePerPressAndTheLinkOpensTheRedirect)
{
    BannerPage page;
    int dismissed = 0;
    page.banner->setOnDismiss([&] { ++dismissed; });
    page.page.show();

    UrlRecorder recorder;
    // Presses of the link now reach the recorder instead of the system. The handler is removed
    // before the assertion, which could leave the test early and keep a local object registered.
    QDesktopServices::setUrlHandler(QStringLiteral("photos-redirect"), &recorder, "open");
    page.banner->findChild<QPushButton*>(QStringLiteral("safe-delete-banner-link"))->click();
    QDesktopServices::unsetUrlHandler(QStringLiteral("photos-redirect"));
    ASSERT_EQ(recorder.urls.size(), 1);
    EXPECT_EQ(recorder.urls.first(), QUrl(QStringLiteral("photos-redirect://")));
    // Following the link must neither dismiss the banner nor hide it.
    EXPECT_EQ(dismissed, 0);
    EXPECT_TRUE(page.banner->isVisible());

    auto* close = page.banner->findChild<QToolButton*>(QStringLiteral("safe-delete-banner-close"));
    EXPECT_EQ(close->accessibleName(), AppLocalization::string(QStringLiteral("common.close-hint")));
    close->click();
    EXPECT_EQ(dismissed, 1);
    // The close button stays usable after a press: the banner only reports, and putting it away is
    // up to the owner of the callback.
    close->click();
    EXPECT_EQ(dismissed, 2);
}

TEST(PhotoLibrarySafeDeleteBanner, SlidesInEachTimeItIsShown)
{
    BannerPage page;
    page.banner->setDeletedCount(3);
    page.banner->setDeletedBytes(2'500'000);
    page.page.show();
    // While sliding, the banner carries a graphics effect. Finishing has to remove it as well as
    // clear the flag, and both are checked.
    EXPECT_TRUE(page.banner->isAppearing());
    EXPECT_NE(page.banner->graphicsEffect(), nullptr);
    saveScreenshot(&page.page, QStringLiteral("photo-safe-delete-banner-appearing"));
    page.banner->finishAppearance();
    EXPECT_FALSE(page.banner->isAppearing());
    EXPECT_EQ(page.banner->graphicsEffect(), nullptr);

    // A second show must start the slide again, not only the first one after construction.
    page.banner->hide();
    page.banner->show();
    EXPECT_TRUE(page.banner->isAppearing());
    page.banner->finishAppearance();
    saveScreenshot(&page.page, QStringLiteral("photo-safe-delete-banner-shown"));
}

#include "PhotoLibrarySafeDeleteBannerTest.moc"
