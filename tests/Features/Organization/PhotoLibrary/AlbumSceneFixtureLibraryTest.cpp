/*
 * Runs album scene scans over a real folder of generated pictures and movies, and checks which
 * files each scan reports and what stays behind when the folder is lost mid-scan. SetUp writes the
 * files first and then opens a FolderPhotoLibrary on them. found() drives an AlbumSceneScanRunner
 * until it stops and turns its assets back into file names, so expectations read as names. The
 * second test wraps the real detector to move the folder away at a fixed moment.
 */
#include "Features/Organization/PhotoLibrary/AlbumSceneScanRunner.h"

#include "Features/Organization/PhotoLibrary/PhotoLibraryScanProgressStore.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoFileTestFiles.h"
#include "Core/Services/SettingsStore.h"
#include "Support/VideoTestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QPainter>
#include <QTemporaryDir>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

#include <atomic>

namespace {

QImage fixturePage()
{
    QImage image(720, 720, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

QImage fixtureCode(bool damaged)
{
    QImage image = fixturePage();
    const ZXing::BitMatrix matrix = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode)
                                        .setMargin(10)
                                        .encode("https://example.org/ticket", 400, 400);
    // The matrix holds one bit per module pixel, so it is copied into an image by hand: set bits
    // become black, the rest white.
    QImage symbol(matrix.width(), matrix.height(), QImage::Format_RGB32);
    for (int y = 0; y < matrix.height(); ++y)
        for (int x = 0; x < matrix.width(); ++x)
            symbol.setPixel(x, y, matrix.get(x, y) ? qRgb(0, 0, 0) : qRgb(255, 255, 255));
    // The 400-pixel symbol is centred on the 720-pixel page: 160 + 400 + 160 = 720. The damaging
    // bar spans y 160 to 360, the upper half of the symbol.
    QPainter painter(&image);
    painter.drawImage(QRect(160, 160, 400, 400), symbol);
    // Ink over half of the code, finder patterns included: a code no reader can decode.
    if (damaged)
        painter.fillRect(QRect(160, 160, 400, 200), Qt::black);
    return image;
}

QImage fixtureDocument()
{
    QImage image = fixturePage();
    QPainter painter(&image);
    QFont font(QStringLiteral("Noto Sans CJK SC"));
    font.setPixelSize(44);
    painter.setFont(font);
    painter.setPen(QColor(20, 20, 20));
    painter.drawText(QPoint(40, 200), QStringLiteral("快递单号 8812"));
    painter.drawText(QPoint(40, 280), QStringLiteral("取件码 3-2-1048"));
    return image;
}

// A flat colour with a darker ellipse holds neither text nor a code, so it serves as the landscape
// and as the body of the screenshots.
QImage fixturePlain(const QColor& color)
{
    QImage image(640, 480, QImage::Format_RGB32);
    image.fill(color);
    QPainter painter(&image);
    painter.setBrush(color.darker(140));
    painter.drawEllipse(QRect(200, 120, 240, 240));
    return image;
}

// A library folder with one fixture for each scene, and things no scene should pick up.
class AlbumSceneFixtureLibraryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_settings = std::make_unique<SettingsStore>(m_dir.filePath(QStringLiteral("settings.ini")));
        m_settings->setString(QStringLiteral("photo-library.access"), QStringLiteral("authorized"));
        m_folder = m_dir.filePath(QStringLiteral("library"));
        ASSERT_TRUE(QDir().mkpath(m_folder));

        ASSERT_TRUE(fixtureCode(false).save(file("code.png")));
        ASSERT_TRUE(fixtureCode(true).save(file("broken-code.png")));
        ASSERT_TRUE(fixtureDocument().save(file("receipt.png")));
        ASSERT_TRUE(fixturePlain(QColor(90, 150, 230)).save(file("landscape.jpg")));
        ASSERT_TRUE(PhotoFileTestFiles::writeJpeg(
            file("selfie.jpg"), PhotoFileTestFiles::withLens("iPhone 12 front camera 2.87mm f/2.2"), {640, 480}));
        // A JPEG that breaks off inside its first header. The explicit length of 10 is needed
        // because the bytes contain a zero, which would otherwise end the string early.
        QFile truncated(file("truncated.jpg"));
        ASSERT_TRUE(truncated.open(QIODevice::WriteOnly));
        truncated.write(QByteArray("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10));
        truncated.close();

        const QDateTime now = QDateTime::currentDateTime();
        // The three pictures are the same drawing written at the same moment, so the date in the
        // name is what sets their ages apart. Of 3, 40 and 400 days, the recent scene is expected
        // to report just the first.
        for (const auto& [tag, days] : {std::pair{"recent", 3}, std::pair{"aged", 40}, std::pair{"old", 400}}) {
            const QString name =
                QStringLiteral("Screenshot_%1.png").arg(now.addDays(-days).toString(QStringLiteral("yyyyMMdd-HHmmss")));
            ASSERT_TRUE(fixturePlain(QColor(230, 230, 235)).save(file(name.toUtf8().constData())));
            // The names depend on the current time, so tests look them up by tag.
            m_screenshots.insert(QString::fromLatin1(tag), name);
        }

        VideoTestFiles::MovieOptions shortClip;
        shortClip.frames = 50; // 2 s
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("clip-short.mp4"), shortClip));
        // The long clip must stay out of the short video scene. The screen recording reuses its 8
        // seconds, so it does not turn up there either.
        VideoTestFiles::MovieOptions longClip;
        longClip.frames = 200; // 8 s
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("clip-long.mp4"), longClip));
        ASSERT_TRUE(VideoTestFiles::writeVideo(file("Screen Recording 2026-01-02 at 10.11.12.mp4"), longClip));

        // The index, cache and settings lie beside the library folder, not in it, so they are
        // never mistaken for library files and do not upset the file count checked at the end.
        FolderPhotoLibrary::Options options;
        options.libraryFolder = m_folder;
        options.databasePath = m_dir.filePath(QStringLiteral("index.sqlite"));
        options.thumbnailCacheFolder = m_dir.filePath(QStringLiteral("cache"));
        options.settings = m_settings.get();
        m_library = std::make_shared<FolderPhotoLibrary>(options);
    }

    QString file(const char* name) const { return m_folder + u'/' + QString::fromUtf8(name); }

    // Scans one scene to its end and returns the reported file names. Waiting for the worker
    // alternates with processing events, so that anything queued for this thread can run before
    // isScanning() is asked again. Sorting keeps the comparison independent of display order.
    QStringList found(AlbumSceneFilter scene)
    {
        AlbumSceneScanRunner runner(scene, m_library, m_settings.get());
        runner.start();
        while (runner.isScanning()) {
            runner.waitForWorker();
            QCoreApplication::processEvents();
        }
        // Without this check a failed scan could pass for one that found nothing. It is an EXPECT
        // because a fatal assertion cannot be used in a function that returns a value.
        EXPECT_FALSE(runner.failure());
        QStringList names;
        for (const AlbumSceneAsset& asset : runner.assets())
            names.append(QFileInfo(m_library->filePath(asset.id)).fileName());
        names.sort();
        return names;
    }

    // Members are destroyed in reverse order, so this order matters: the fixture's hold on the
    // library goes first, then the settings it points to, and the temporary directory last.
    QTemporaryDir m_dir;
    std::unique_ptr<SettingsStore> m_settings;
    QString m_folder;
    QMap<QString, QString> m_screenshots;
    std::shared_ptr<FolderPhotoLibrary> m_library;
};

// Exact lists also prove the negatives: the broken code, the landscape, the truncated file, the
// two older screenshots and the long clip must appear in none of these six results. The scans
// share one library and one settings store.
TEST_F(AlbumSceneFixtureLibraryTest, EachSceneFindsExactlyItsFixtures)
{
    EXPECT_EQ(found(AlbumSceneFilter::qrCodes), QStringList{"code.png"});
    EXPECT_EQ(found(AlbumSceneFilter::documents), QStringList{"receipt.png"});
    EXPECT_EQ(found(AlbumSceneFilter::selfies), QStringList{"selfie.jpg"});
    EXPECT_EQ(found(AlbumSceneFilter::shortVideos), QStringList{"clip-short.mp4"});
    EXPECT_EQ(found(AlbumSceneFilter::screenRecordings), QStringList{"Screen Recording 2026-01-02 at 10.11.12.mp4"});
    EXPECT_EQ(found(AlbumSceneFilter::recentScreenshots), QStringList{m_screenshots.value(QStringLiteral("recent"))});
}

TEST_F(AlbumSceneFixtureLibraryTest, AFolderThatVanishesMidScanEndsTheScanAsAnErrorAndKeepsTheSavedState)
{
    AlbumSceneScanRunner runner(AlbumSceneFilter::qrCodes, m_library, m_settings.get());
    std::atomic<int> seen{0};
    // The target stays inside the temporary directory, so the rename does not cross file systems
    // and the moved files are still removed with the fixture.
    const QString moved = m_dir.filePath(QStringLiteral("moved-away"));
    runner.loader().setSceneSignalDetector([&](const QImage& image) {
        // The folder goes away while the window is being read.
        if (++seen == 2)
            QDir().rename(m_folder, moved);
        // The second image still gets its genuine result, so the failure has to come from the
        // missing folder and not from the detector.
        return PhotoSceneSignalDetector::detect(image);
    });
    runner.start();
    while (runner.isScanning()) {
        runner.waitForWorker();
        QCoreApplication::processEvents();
    }
    EXPECT_TRUE(runner.failure());
    // The few images fit in one window, so nothing had been saved when the folder went away, and
    // both reads must come back empty. The moved folder still holds 12 files: six pictures, three
    // screenshots and three movies.
    PhotoLibraryScanProgressStore store(*m_settings);
    EXPECT_FALSE(store.storedProgress(PhotoLibraryScanTask::qrCodes));
    EXPECT_FALSE(store.result<AlbumSceneAsset>(PhotoLibraryScanTask::qrCodes));
    // Nothing was deleted.
    EXPECT_EQ(QDir(moved).entryList(QDir::Files).size(), 12);
}

} // namespace
