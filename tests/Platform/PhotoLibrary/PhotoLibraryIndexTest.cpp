#include "Platform/PhotoLibrary/PhotoLibraryIndex.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <exiv2/exiv2.hpp>

#include <gtest/gtest.h>

namespace {

bool writeJpeg(const QString& path, const QSize& size, const char* dateTimeOriginal)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    if (!image.save(path, "JPEG", 90))
        return false;
    if (!dateTimeOriginal)
        return true;
    try {
        auto file = Exiv2::ImageFactory::open(std::string(QFile::encodeName(path).constData()));
        file->readMetadata();
        Exiv2::ExifData exif = file->exifData();
        exif["Exif.Photo.DateTimeOriginal"] = std::string(dateTimeOriginal);
        file->setExifData(exif);
        file->writeMetadata();
        return true;
    } catch (...) {
        return false;
    }
}

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

class PhotoLibraryIndexTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_library = m_dir.filePath(QStringLiteral("Pictures"));
        ASSERT_TRUE(QDir().mkpath(m_library + QStringLiteral("/Trip")));
        ASSERT_TRUE(writeJpeg(file("Trip/IMG_0001.jpg"), {64, 48}, "2023:07:14 10:20:30"));
        ASSERT_TRUE(writeJpeg(file("Trip/IMG_0002.JPG"), {40, 30}, "2023:07:14 11:00:00"));
        ASSERT_TRUE(writeBytes(file("Trip/IMG_0002.MOV"), QByteArray("not really a movie")));
        ASSERT_TRUE(writeJpeg(file("IMG_0100_BURST20240101120000_COVER.jpg"), {32, 32}, "2024:01:01 12:00:00"));
        ASSERT_TRUE(QImage(20, 10, QImage::Format_RGB32).save(file("Screenshot 2024-02-03.png")));
        ASSERT_TRUE(writeBytes(file("broken.jpg"), QByteArray("this is text, not a picture")));
        ASSERT_TRUE(writeBytes(file("Screen Recording 2024-03-04.mp4"), QByteArray("no video here")));
        ASSERT_TRUE(writeBytes(file("notes.txt"), QByteArray("ignored")));
        m_database = m_dir.filePath(QStringLiteral("data/photo-library.sqlite"));
    }

    QString file(const char* relative) const { return m_library + u'/' + QString::fromUtf8(relative); }

    std::unique_ptr<PhotoLibraryIndex> openIndex(QStringList* reads = nullptr) const
    {
        auto index = std::make_unique<PhotoLibraryIndex>(m_database, m_library);
        if (reads)
            index->setReadObserver(
                [reads, root = QDir(m_library)](const QString& path) { reads->append(root.relativeFilePath(path)); });
        return index;
    }

    static QHash<QString, PhotoLibraryAsset> byPath(const QList<PhotoLibraryAsset>& assets)
    {
        QHash<QString, PhotoLibraryAsset> map;
        for (const PhotoLibraryAsset& asset : assets)
            map.insert(asset.relativePath, asset);
        return map;
    }

    QTemporaryDir m_dir;
    QString m_library;
    QString m_database;
};

TEST_F(PhotoLibraryIndexTest, FirstRefreshListsAssetsWithKindsFlagsAndDates)
{
    auto index = openIndex();
    ASSERT_TRUE(index->isOpen());
    const PhotoLibraryRefreshResult result = index->refresh();
    ASSERT_TRUE(result.success);
    EXPECT_EQ(result.added, 6);

    const auto assets = byPath(index->assets());
    // The paired movie rides with its still; the text file is no asset at all.
    EXPECT_EQ(QSet<QString>(assets.keyBegin(), assets.keyEnd()),
              (QSet<QString>{"Trip/IMG_0001.jpg", "Trip/IMG_0002.JPG", "IMG_0100_BURST20240101120000_COVER.jpg",
                             "Screenshot 2024-02-03.png", "broken.jpg", "Screen Recording 2024-03-04.mp4"}));

    struct Expected {
        const char* path;
        PhotoMediaKind kind;
        QDateTime date; // invalid: expect none
        QSize pixels;
        const char* burstId;
        bool screenshot;
        bool recording;
        const char* paired;
    };
    const QDateTime none;
    const Expected table[] = {
        {"Trip/IMG_0001.jpg", PhotoMediaKind::photo, QDateTime({2023, 7, 14}, {10, 20, 30}), {64, 48}, "", false,
         false, ""},
        {"Trip/IMG_0002.JPG", PhotoMediaKind::photo, QDateTime({2023, 7, 14}, {11, 0}), {40, 30}, "", false, false,
         "Trip/IMG_0002.MOV"},
        {"IMG_0100_BURST20240101120000_COVER.jpg", PhotoMediaKind::photo, QDateTime({2024, 1, 1}, {12, 0}), {32, 32},
         "20240101120000", false, false, ""},
        {"Screenshot 2024-02-03.png", PhotoMediaKind::photo, QFileInfo(file("Screenshot 2024-02-03.png")).lastModified(),
         {20, 10}, "", true, false, ""},
        {"broken.jpg", PhotoMediaKind::photo, none, {0, 0}, "", false, false, ""},
        {"Screen Recording 2024-03-04.mp4", PhotoMediaKind::video,
         QFileInfo(file("Screen Recording 2024-03-04.mp4")).lastModified(), {0, 0}, "", false, true, ""},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.path);
        const PhotoLibraryAsset asset = assets.value(QString::fromUtf8(e.path));
        EXPECT_EQ(asset.kind, e.kind);
        EXPECT_EQ(asset.creationDate.isValid(), e.date.isValid());
        if (e.date.isValid()) {
            EXPECT_EQ(asset.creationDate.toSecsSinceEpoch(), e.date.toSecsSinceEpoch());
        }
        EXPECT_EQ(QSize(asset.pixelWidth, asset.pixelHeight), e.pixels);
        EXPECT_EQ(asset.byteSize, QFileInfo(file(e.path)).size());
        EXPECT_EQ(asset.burstId, QString::fromUtf8(e.burstId));
        EXPECT_EQ(asset.isScreenshot, e.screenshot);
        EXPECT_EQ(asset.isScreenRecording, e.recording);
        EXPECT_EQ(asset.pairedMovieRelativePath, QString::fromUtf8(e.paired));
        EXPECT_FALSE(asset.id.contains(u'/'));
        EXPECT_EQ(index->filePath(asset.id), file(e.path));
    }
    EXPECT_EQ(index->pairedMoviePath(assets.value("Trip/IMG_0002.JPG").id), file("Trip/IMG_0002.MOV"));
    EXPECT_TRUE(index->filePath(file("Trip/IMG_0001.jpg")).isEmpty()); // a path is no id
    const QList<PhotoLibraryAsset> ordered = index->assets(); // newest first, undated last
    EXPECT_EQ(ordered.last().relativePath, "broken.jpg");
    for (qsizetype i = 1; i + 1 < ordered.size(); ++i)
        EXPECT_GE(ordered[i - 1].creationDate, ordered[i].creationDate);
}

TEST_F(PhotoLibraryIndexTest, RefreshRereadsOnlyChangedFilesAndKeepsIds)
{
    QStringList reads;
    QHash<QString, PhotoLibraryAsset> before;
    {
        auto index = openIndex(&reads);
        ASSERT_TRUE(index->refresh().success);
        EXPECT_EQ(reads.size(), 6);
        before = byPath(index->assets());
    }

    // Reopened: nothing changed, nothing is read, every id survives.
    reads.clear();
    auto index = openIndex(&reads);
    const PhotoLibraryRefreshResult same = index->refresh();
    ASSERT_TRUE(same.success);
    EXPECT_EQ(same.unchanged, 6);
    EXPECT_TRUE(reads.isEmpty());
    for (const PhotoLibraryAsset& asset : index->assets())
        EXPECT_EQ(asset.id, before.value(asset.relativePath).id);

    ASSERT_TRUE(writeJpeg(file("Trip/IMG_0001.jpg"), {80, 60}, "2022:12:24 18:00:00"));
    ASSERT_TRUE(QFile::remove(file("broken.jpg")));
    ASSERT_TRUE(writeJpeg(file("Trip/IMG_0003.jpg"), {16, 16}, nullptr));
    reads.clear();
    const PhotoLibraryRefreshResult changed = index->refresh();
    ASSERT_TRUE(changed.success);
    EXPECT_EQ(QSet<QString>(reads.begin(), reads.end()), (QSet<QString>{"Trip/IMG_0001.jpg", "Trip/IMG_0003.jpg"}));
    EXPECT_EQ(changed.added, 1);
    EXPECT_EQ(changed.updated, 1);
    EXPECT_EQ(changed.removed, 1);
    EXPECT_EQ(changed.unchanged, 4);

    const auto after = byPath(index->assets());
    EXPECT_FALSE(after.contains("broken.jpg"));
    EXPECT_FALSE(index->asset(before.value("broken.jpg").id).has_value());
    const PhotoLibraryAsset rewritten = after.value("Trip/IMG_0001.jpg");
    EXPECT_EQ(rewritten.id, before.value("Trip/IMG_0001.jpg").id);
    EXPECT_EQ(QSize(rewritten.pixelWidth, rewritten.pixelHeight), QSize(80, 60));
    EXPECT_EQ(rewritten.creationDate, QDateTime({2022, 12, 24}, {18, 0}));
    // Without EXIF a readable picture falls back to its file time.
    EXPECT_EQ(after.value("Trip/IMG_0003.jpg").creationDate.toSecsSinceEpoch(),
              QFileInfo(file("Trip/IMG_0003.jpg")).lastModified().toSecsSinceEpoch());
}

} // namespace
