// Open photo screens follow the library as it is: a file that joins the folder after the screen
// counted reaches its count without the screen being opened again.

#include "Features/Organization/PhotoLibrary/ScreenshotReviewModel.h"
#include "Features/Organization/PhotoLibrary/ScreenshotReviewView.h"

#include "Core/Services/SettingsStore.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/RealWait.h"

#include <QDateTime>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

bool writeScreenshot(const QString& folder, const QDateTime& taken)
{
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(230, 230, 235));
    return picture.save(folder
                        + QStringLiteral("/Screenshot_%1.png").arg(taken.toString(QStringLiteral("yyyyMMdd-HHmmss"))));
}

TEST(PhotoLibraryChanges, AFileAddedAfterAListingReachesAnOpenScreensCount)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QDateTime now = QDateTime::currentDateTime();
    ASSERT_TRUE(writeScreenshot(folder, now.addDays(-2)));
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    const FolderPhotoLibrary::Options options = FolderLibraryFixture::granted(folder, QDir(dir.path()), &settings);
    auto library = std::make_shared<FolderPhotoLibrary>(options);

    auto* model = new ScreenshotReviewModel(library, &settings);
    ScreenshotReviewView view(model, nullptr);
    view.resize(900, 700);
    view.show();
    ASSERT_TRUE(RealWait::until([&] { return model->state().screenshotCount == 1 && !model->state().isLoading; }));

    // Another program saves a screenshot while the screen is open; nothing asks the screen.
    ASSERT_TRUE(writeScreenshot(folder, now.addDays(-1)));
    EXPECT_TRUE(RealWait::until([&] { return model->state().screenshotCount == 2; }));
    EXPECT_EQ(model->state().candidates.size(), 2);
    library->waitForRequests();
}

} // namespace
