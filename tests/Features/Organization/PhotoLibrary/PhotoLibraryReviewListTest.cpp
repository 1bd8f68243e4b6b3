// The shared review widgets put together as a review screen lays them out, over a folder
// library of generated photos with a selection: the picture a person checks by eye.

#include "Core/Services/SettingsStore.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetLoader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryBulkSelectionControls.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryFloatingDeleteBar.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryScanControlHeader.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryThumbnail.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Shared/AppTheme.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QDir>
#include <QGridLayout>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// A landscape with a sun whose place and colours vary by `n`.
QImage scene(int n)
{
    // The eight calls differ only in `n`. The modulo keeps hues within 0 to 359, and the sun's
    // centre starts at x = 120: n = 1 gives 173 and n = 7 gives 491, so the whole disc stays
    // inside the picture.
    QImage image(640, 480, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((n * 37) % 360, 90, 230));
    p.setBrush(QColor(255, 215, 110));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPoint(120 + (n * 53) % 400, 120), 60, 60);
    p.setBrush(QColor::fromHsv((n * 61 + 100) % 360, 160, 140));
    // Wider than the image and running past its bottom, so only the top of the ellipse shows, as a
    // hill.
    p.drawEllipse(QRect(-100, 300, 900, 400));
    return image;
}

// Builds a real folder library, takes its assets, puts the shared widgets on one page around them
// and saves a picture. The one figure checked along the way is the size of the selection.
TEST(PhotoLibraryReviewListTest, AReviewListWithASelectionScreenshot)
{
    // Declared first and so destroyed last, after the settings that keep their file in it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(scene(i).save(folder + QStringLiteral("/IMG_%1.jpg").arg(1000 + i), "JPEG", 85));
    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    const FolderPhotoLibrary::Options options = FolderLibraryFixture::granted(folder, QDir(dir.path()), &settings);
    auto library = std::make_shared<FolderPhotoLibrary>(options);
    // The thumbnails below get an identifier but no library, so the shared one is set before they
    // are built.
    PhotoLibrary::setShared(library);

    const QList<PhotoAsset> photos = library->fetchAssets(PhotoAssetMediaType::image, {true, std::nullopt});
    // An assertion rather than an expectation, because the next line indexes up to photos[5].
    ASSERT_EQ(photos.size(), 8);
    const QSet<QString> selected{photos[1].localIdentifier, photos[4].localIdentifier, photos[5].localIdentifier};
    QSet<QString> selectedFiles;
    for (const QString& id : selected)
        selectedFiles.insert(library->filePath(id));

    QWidget page;
    page.resize(720, 640);
    page.setAutoFillBackground(true);
    QPalette palette = page.palette();
    palette.setColor(QPalette::Window, AppTheme::canvas());
    page.setPalette(palette);
    auto* column = new QVBoxLayout(&page);
    column->setContentsMargins(20, 20, 20, 0);
    column->setSpacing(14);

    auto* header = new PhotoLibraryScanControlHeader;
    // Eight of eight processed with a current total of eight is the finished state, the one that
    // shows the completed summary.
    header->setScanProgress({8, 8, std::nullopt, std::nullopt});
    header->setCurrentTotalCount(8);
    header->setCompletedSummary(QStringLiteral("已扫描全部 8 张照片 · 找到 3 张建议检查"));
    header->render();
    column->addWidget(header);

    auto* controls = new PhotoLibraryBulkSelectionControls;
    controls->setSelectAllTitle(QStringLiteral("recent.select-all"));
    controls->setSelectionEmpty(false);
    controls->setSelectedCount(int(selected.size()));
    controls->setDeleteAction([] {});
    controls->render();
    column->addWidget(controls);

    // The page is 720 wide less two margins of 20, which leaves 680; four cells of 156 and three
    // gaps of 8 take 648.
    auto* grid = new QGridLayout;
    grid->setSpacing(8);
    QList<PhotoLibraryThumbnail*> thumbnails;
    for (int i = 0; i < photos.size(); ++i) {
        auto* thumbnail =
            new PhotoLibraryThumbnail(photos[i].localIdentifier, {240, 240}, PhotoImageContentMode::aspectFill, true);
        thumbnail->setFixedSize(150, 150);
        // The review rows draw their own selection mark; a red frame stands in for it here.
        auto* cell = new QWidget;
        cell->setFixedSize(156, 156);
        cell->setAutoFillBackground(true);
        QPalette cellPalette = cell->palette();
        cellPalette.setColor(QPalette::Window,
                             selected.contains(photos[i].localIdentifier) ? QColor(229, 72, 77) : AppTheme::canvas());
        cell->setPalette(cellPalette);
        // Setting the parent moves a widget to (0, 0), so the move has to follow. A 150 thumbnail
        // at (3, 3) in a 156 cell leaves a 3 pixel frame all round.
        thumbnail->setParent(cell);
        thumbnail->move(3, 3);
        grid->addWidget(cell, i / 4, i % 4);
        thumbnails.append(thumbnail);
    }
    column->addLayout(grid);
    column->addStretch();

    auto* bar = new PhotoLibraryFloatingDeleteBar;
    bar->setSelectedCount(int(selected.size()));
    // Added up from the files on disk, so the loader's figure is checked against an independent
    // one.
    qint64 bytes = 0;
    for (const QString& file : selectedFiles)
        bytes += QFileInfo(file).size();
    // The figure the screens take from the loader.
    EXPECT_EQ(PhotoLibraryAssetLoader(library).byteCount(selected), bytes);
    bar->setSelectedBytes(bytes);
    bar->setMeasuring(false);
    bar->render();
    column->addWidget(bar);

    page.show();
    // Images may arrive after the page is shown, so the picture waits for them. A timeout is only
    // an expectation, so the screenshot is still saved and the shared library still reset.
    for (PhotoLibraryThumbnail* thumbnail : thumbnails)
        EXPECT_TRUE(RealWait::until([thumbnail] { return thumbnail->hasImage(); }));
    saveScreenshot(&page, QStringLiteral("photo-review-list-with-selection"));
    // Lets go of the library while the settings and folder it was made from still exist, and keeps
    // it from reaching a later test.
    PhotoLibrary::setShared(nullptr);
}

} // namespace
