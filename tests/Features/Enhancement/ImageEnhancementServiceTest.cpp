/*
 * Runs real image files through the enhancement service and reads the exports back from disk, so
 * the checks cover pixels and metadata as they are written. Inputs sit at the top of a temporary
 * folder and exports go to its "out" subfolder, which lets the tests count results apart from
 * sources. Errors are caught and compared as whole values, so both the case and the file it names
 * must match.
 */
#include "Features/Enhancement/ImageEnhancementService.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <exiv2/exiv2.hpp>

using namespace ImageTestFiles;

namespace {

class ImageEnhancementServiceTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    ImageEnhancementService service() const { return ImageEnhancementService(FileExportService(outputFolder())); }
    // Hidden and system entries count too, so a dot-named leftover would show up. A folder that
    // does not exist gives an empty list.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    QTemporaryDir m_dir;
};

// Returns a copy of the thrown error so it can be compared after the call. If nothing is thrown,
// the test is already marked failed and the returned value only satisfies the signature; other
// exception types pass through.
ProcessingError enhancementErrorOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProcessingError& e) {
        return e;
    }
    ADD_FAILURE() << "no ProcessingError";
    return ProcessingError::noInput();
}

bool hasOrientationTag(const QString& file)
{
    auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(file).constData()));
    // The Exif data stays empty until the metadata is read, so without this call the tag would
    // seem absent from any file.
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    return exif.findKey(Exiv2::ExifKey("Exif.Image.Orientation")) != exif.end();
}

TEST_F(ImageEnhancementServiceTest, ExportIsUprightUntaggedAndNewEachTime)
{
    const QString input = path(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(writeOrientedJpeg(input, markedImage(80, 40), 6)); // shown turned a quarter clockwise
    const QString first = service().enhance(input, ImageEnhancementSettings::neutral());
    const QString second = service().enhance(input, ImageEnhancementPresets::settings(ImageEnhancementPreset::Clarity));
    EXPECT_NE(first, second);
    EXPECT_EQ(outputs().size(), 2);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("enhanced-")));
    EXPECT_TRUE(first.endsWith(QStringLiteral(".jpg")));

    // QImageReader does not apply orientation tags by default, so 80x40 coming back as 40x80
    // proves the pixels themselves were turned.
    const QImage out = QImageReader(first).read();
    ASSERT_EQ(out.size(), QSize(40, 80));
    EXPECT_TRUE(isMarker(out.pixel(out.width() - 2, 1))); // the stored top-left is now top-right
    // With a clockwise quarter turn, output (1, 78) comes from stored (78, 38), near the corner
    // opposite the marker.
    EXPECT_TRUE(isFill(out.pixel(1, out.height() - 2)));
    EXPECT_FALSE(hasOrientationTag(first));
    EXPECT_TRUE(hasOrientationTag(input)); // the source is never changed
}

TEST_F(ImageEnhancementServiceTest, TransparencyIsKeptInThePreviewAndWhiteInTheExport)
{
    QImage picture(20, 10, QImage::Format_ARGB32);
    picture.fill(Qt::transparent);
    const QString input = path(QStringLiteral("clear.png"));
    ASSERT_TRUE(picture.save(input));

    const QImage preview = ImageEnhancementService::preview(picture, ImageEnhancementSettings::neutral());
    EXPECT_TRUE(preview.hasAlphaChannel());
    EXPECT_EQ(qAlpha(preview.pixel(5, 5)), 0);

    const QImage exported = QImageReader(service().enhance(input, ImageEnhancementSettings::neutral())).read();
    // Qt::transparent is black with zero alpha, so merely dropping the alpha would give 0 here.
    // The floor of 250 leaves room for small rounding.
    EXPECT_GE(qRed(exported.pixel(5, 5)), 250);
    EXPECT_GE(qBlue(exported.pixel(5, 5)), 250);
}

TEST_F(ImageEnhancementServiceTest, FailuresThrowTheirCaseAndLeaveNoFile)
{
    const QString text = path(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(writeText(text, "not a picture"));
    EXPECT_EQ(enhancementErrorOf([&] { service().enhance(text, ImageEnhancementSettings::neutral()); }),
              ProcessingError::unreadableFile(text));
    const QString missing = path(QStringLiteral("gone.jpg"));
    EXPECT_EQ(enhancementErrorOf([&] { service().enhance(missing, ImageEnhancementSettings::neutral()); }),
              ProcessingError::unreadableFile(missing));
    EXPECT_TRUE(outputs().isEmpty());

    EXPECT_EQ(
        enhancementErrorOf([] { ImageEnhancementService::preview(QImage(), ImageEnhancementSettings::neutral()); }),
        ProcessingError::unreadableFile(QStringLiteral("preview-image")));

    // The output folder turned into a file after the service was made: the write fails whole.
    const QString photo = path(QStringLiteral("photo.png"));
    ASSERT_TRUE(markedImage(30, 20).save(photo));
    const ImageEnhancementService doomed = service();
    // The folder has to go first, since a file cannot be created at a path a directory still
    // holds.
    ASSERT_TRUE(QDir(outputFolder()).removeRecursively());
    ASSERT_TRUE(writeText(outputFolder(), "in the way"));
    EXPECT_EQ(enhancementErrorOf([&] { doomed.enhance(photo, ImageEnhancementSettings::neutral()); }),
              ProcessingError::unableToWrite());
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 3); // notes.jpg, photo.png, the blocking file
}

} // namespace
