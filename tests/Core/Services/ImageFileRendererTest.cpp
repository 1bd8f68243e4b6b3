/*
 * Checks how picture files are decoded to upright pixels, at full or reduced size, how their
 * metadata is carried over, how much memory decoding is said to need, and how JPEGs are
 * recompressed row by row. Most pictures have a marker in the stored top-left corner, so its place
 * in the result tells which turn was applied. Where an independent answer exists the result is
 * held against it: Qt's own reader for orientation, Exiv2 for written tags, and whole decoding
 * plus encoding for recompression. Decoding to pixels reports bad files by throwing
 * ProcessingError, while the metadata, downsampling and estimate calls return an empty optional.
 */
#include "Core/Services/ImageFileRenderer.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/JpegCodec.h"
#include "Core/Services/ProcessingError.h"

#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

namespace {

// Where the stored top-left marker lands once a 90° clockwise turn is applied: top right.
void expectTurnedClockwise(const QImage& upright)
{
    // The points lie two pixels inside the edges. The other three corners must show the fill
    // colour, so a turn the wrong way, which would put the marker at the bottom left, or a missing
    // turn fails.
    const int w = upright.width(), h = upright.height();
    EXPECT_TRUE(isMarker(upright.pixel(w - 3, 2))) << "top right";
    EXPECT_TRUE(isFill(upright.pixel(2, 2))) << "top left";
    EXPECT_TRUE(isFill(upright.pixel(w - 3, h - 3))) << "bottom right";
    EXPECT_TRUE(isFill(upright.pixel(2, h - 3))) << "bottom left";
}

} // namespace

TEST(ImageFileRenderer, QuarterTurnJpegComesBackUpright)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("turned.jpg"));
    // Stored as 80 x 40 with orientation 6, so the upright picture must be 40 x 80.
    ASSERT_TRUE(writeOrientedJpeg(jpeg, markedImage(80, 40), 6));
    const QImage upright = ImageFileRenderer::normalizedImage(jpeg);
    ASSERT_EQ(upright.size(), QSize(40, 80));
    expectTurnedClockwise(upright);

    // An upright file keeps its size and corners.
    const QString plain = dir.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(markedImage(30, 20).save(plain));
    const QImage same = ImageFileRenderer::normalizedImage(plain);
    ASSERT_EQ(same.size(), QSize(30, 20));
    EXPECT_TRUE(isMarker(same.pixel(1, 1)));
    EXPECT_TRUE(isFill(same.pixel(28, 18)));
}

TEST(ImageFileRenderer, QuarterTurnHeicComesBackUpright)
{
    // Making the source needs an HEVC encoder, so the test is skipped where libheif has none.
    if (!canEncodeHeic())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    QTemporaryDir dir;
    const QString heic = dir.filePath(QStringLiteral("turned.heic"));
    // Here the turn is given to the HEIC writer as a libheif orientation; the result must look the
    // same as for a JPEG turned by EXIF.
    ASSERT_TRUE(writeHeic(heic, markedImage(64, 48), heif_orientation_rotate_90_cw));
    const QImage upright = ImageFileRenderer::normalizedImage(heic);
    ASSERT_EQ(upright.size(), QSize(48, 64));
    expectTurnedClockwise(upright);
}

TEST(ImageFileRenderer, NonImageThrowsUnreadableFileWithItsPath)
{
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(writeText(text, "hello\n"));
    // A file that is there but holds no picture and a file that is not there are reported alike,
    // each with the path as it was passed in.
    for (const QString& path : {text, dir.filePath(QStringLiteral("missing.png"))}) {
        try {
            ImageFileRenderer::normalizedImage(path);
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnreadableFile);
            EXPECT_EQ(error.filePath(), path);
        }
    }
    // The same text file gives an empty optional from these two calls, so their callers must check
    // the result instead of catching an error.
    EXPECT_FALSE(ImageFileRenderer::metadataWithoutOrientation(text).has_value());
    EXPECT_FALSE(SharedImageProcessingContext::downsampledImage(text, 100).has_value());
}

TEST(ImageFileRenderer, ImageOverThePixelCapIsRefused)
{
    QTemporaryDir dir;
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    // The header claims 40000 x 30000, that is 1.2 billion pixels, without picture data, so the
    // size in the error can only come from the header.
    ASSERT_TRUE(writePngHeaderOnly(huge, 40000, 30000));
    // Refused by its header, with a message that names the file and its size.
    for (const QSize& atLeast : {QSize(), QSize(100, 100)}) {
        try {
            // An invalid QSize asks for the full picture. The second round asks for just 100 x 100
            // and is refused as well: the cap applies to the stored size, not to the reduced one.
            ImageFileRenderer::normalizedImageCovering(huge, atLeast);
            ADD_FAILURE() << "no error";
        } catch (const ProcessingError& error) {
            EXPECT_EQ(error.errorCase(), ProcessingError::Case::UnreadableFile);
            EXPECT_EQ(error.filePath(), huge);
            EXPECT_EQ(error.refusedPixelSize(), QSize(40000, 30000));
            const QString message = error.errorDescription();
            EXPECT_TRUE(message.contains(u"huge.png") && message.contains(u"40000") && message.contains(u"268"))
                << message.toStdString();
            // Changes a copy of the error: the description then uses the given name in place of
            // the one from the path, for files the user knows under another name.
            ProcessingError shown = error;
            shown.setShownFileName(QStringLiteral("Holiday.png"));
            EXPECT_TRUE(shown.errorDescription().contains(u"Holiday.png"));
        }
    }
    EXPECT_FALSE(SharedImageProcessingContext::downsampledImage(huge, 1000).has_value());
    // The header alone is not refused by the metadata reader.
    const auto metadata = ImageFileRenderer::metadataWithoutOrientation(huge);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_EQ(metadata->pixelWidth(), 40000);
}

// A photo decoded only as large as a smaller output needs: JPEG at a scale of its decoder, PNG in
// blocks of whole pixels; both upright, both still covering the size asked for.
TEST(ImageFileRenderer, DecodesAtTheSizeThatCoversTheRequest)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("turned.jpg"));
    // Stored as 1600 x 800 and shown as 800 x 1600. Sizes passed to normalizedImageCovering are
    // upright sizes, so they have to be swapped before they are compared with the stored ones.
    ASSERT_TRUE(writeOrientedJpeg(jpeg, markedImage(1600, 800), 6));
    // The JPEG decoder scales in steps of an eighth. Two eighths of 800 x 1600 is 200 x 400, the
    // smallest step that covers 190 x 390; one eighth would give only 100 x 200.
    const QImage quarter = ImageFileRenderer::normalizedImageCovering(jpeg, QSize(190, 390));
    EXPECT_EQ(quarter.size(), QSize(200, 400)) << "an eighth of each side covers 190 x 390";
    expectTurnedClockwise(quarter);
    // Three eighths gives 300 x 600: the width is met exactly, which is enough. Without a valid
    // request, as on the next line, the picture keeps its full size.
    EXPECT_EQ(ImageFileRenderer::normalizedImageCovering(jpeg, QSize(300, 500)).size(), QSize(300, 600));
    EXPECT_EQ(ImageFileRenderer::normalizedImageCovering(jpeg, QSize()).size(), QSize(800, 1600));

    const QString png = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(markedImage(1000, 500).save(png));
    // The block side is the largest whole number that still covers both sides: 1000 / 240 allows 4
    // and 500 / 100 allows 5, so 4 is used and 1000 x 500 becomes 250 x 125.
    const QImage reduced = ImageFileRenderer::normalizedImageCovering(png, QSize(240, 100));
    EXPECT_EQ(reduced.size(), QSize(250, 125)) << "blocks of 4 x 4";
    EXPECT_TRUE(isMarker(reduced.pixel(2, 2)));
    // 1000 / 600 is below 2, so no whole block fits and the picture is not reduced, even though
    // the height alone would allow it.
    EXPECT_EQ(ImageFileRenderer::normalizedImageCovering(png, QSize(600, 100)).size(), QSize(1000, 500))
        << "less than twice the request: full size";
}

TEST(ImageFileRenderer, AllocationLimitFitsTheCap)
{
    // The limit belongs to QImageReader as a whole and stays in force for the rest of the process.
    SharedImageProcessingContext::installImageAllocationLimit();
    // Qt gives the limit in megabytes, hence the two factors of 1024. It must hold the largest
    // permitted picture at four bytes a pixel, or Qt would refuse pictures the cap lets through.
    // Qt reads 0 as no limit, which this check rules out too.
    EXPECT_GE(qint64(QImageReader::allocationLimit()) * 1024 * 1024,
              SharedImageProcessingContext::maxDecodedPixels * 4);
    // The upper bound keeps the limit tight, so Qt itself still refuses pictures well over the
    // cap.
    EXPECT_LE(qint64(QImageReader::allocationLimit()), 1025);
}

TEST(ImageFileRenderer, MetadataWithoutOrientationKeepsTheRest)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(writeOrientedJpeg(jpeg, markedImage(80, 40), 6));
    const auto metadata = ImageFileRenderer::metadataWithoutOrientation(jpeg);
    ASSERT_TRUE(metadata.has_value());
    EXPECT_FALSE(metadata->hasOrientation());
    // Width and height are those stored in the file, 80 x 40, although the picture is shown as 40
    // x 80. Taking out the orientation does not swap them.
    EXPECT_EQ(metadata->pixelWidth(), 80);
    EXPECT_EQ(metadata->pixelHeight(), 40);
    // At least the camera make and the capture time, which are checked by value next.
    EXPECT_GE(metadata->exifCount(), 2);
    EXPECT_EQ(metadata->value(QStringLiteral("Exif.Image.Make")), u"Tolvane Test Camera");
    EXPECT_EQ(metadata->value(QStringLiteral("Exif.Photo.DateTimeOriginal")), u"2024:05:06 07:08:09");
    EXPECT_TRUE(metadata->value(QStringLiteral("Exif.Image.Orientation")).isEmpty());
    // An unknown key gives an empty string, the same as a removed one, and does not throw.
    EXPECT_TRUE(metadata->value(QStringLiteral("Not.A.Key")).isEmpty());

    // Copies are independent.
    ImageFileRenderer::metadataWithoutOrientation(jpeg)->value(QStringLiteral("Exif.Image.Make"));
    ImageMetadata copy = *metadata;
    EXPECT_EQ(copy.exifCount(), metadata->exifCount());

    // A plain PNG has metadata without EXIF entries but with its size.
    const QString png = dir.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(markedImage(30, 20).save(png));
    // A file without EXIF still yields a metadata object; an empty optional is kept for files that
    // cannot be read as pictures.
    const auto plain = ImageFileRenderer::metadataWithoutOrientation(png);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->pixelWidth(), 30);
    EXPECT_EQ(plain->pixelHeight(), 20);
    EXPECT_EQ(plain->exifCount(), 0);
}

TEST(ImageFileRenderer, WriteMetadataRoundTripIsUpright)
{
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(writeOrientedJpeg(source, markedImage(80, 40), 6));
    const auto metadata = ImageFileRenderer::metadataWithoutOrientation(source);
    ASSERT_TRUE(metadata.has_value());

    // A tool draws on the upright pixels and writes a new file with the metadata.
    const QString output = dir.filePath(QStringLiteral("output.jpg"));
    // The saved pixels are already turned. The metadata must be written after this step, because
    // saving creates the file anew and would drop it.
    ASSERT_TRUE(ImageFileRenderer::normalizedImage(source).save(output, "JPEG", 95));
    ASSERT_TRUE(ImageFileRenderer::writeMetadata(output, *metadata));

    QImageReader reader(output);
    // Applies orientation as a viewer would. If the source's value 6 had been copied into the
    // output, the picture would be turned again and come back as 80 x 40.
    reader.setAutoTransform(true);
    const QImage shown = reader.read();
    ASSERT_EQ(shown.size(), QSize(40, 80)) << "turned a second time";
    expectTurnedClockwise(shown);

    const auto written = ImageFileRenderer::metadataWithoutOrientation(output);
    ASSERT_TRUE(written.has_value());
    EXPECT_EQ(written->value(QStringLiteral("Exif.Image.Make")), u"Tolvane Test Camera");
    EXPECT_EQ(written->value(QStringLiteral("Exif.Photo.DateTimeOriginal")), u"2024:05:06 07:08:09");
    try {
        // Read with Exiv2 directly, because metadataWithoutOrientation takes the orientation out
        // and could not show what was written. The tag must be present with the value 1, meaning
        // upright.
        auto image = Exiv2::ImageFactory::open(std::string(QFile::encodeName(output).constData()));
        image->readMetadata();
        const auto it = image->exifData().findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
        ASSERT_NE(it, image->exifData().end());
        EXPECT_EQ(it->toLong(), 1);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }

    // A file that carries no metadata, or no file, is refused.
    const QString text = dir.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeText(text, "hello\n"));
    // Both refusals come back as false, not as an exception, so callers have to check the return
    // value.
    EXPECT_FALSE(ImageFileRenderer::writeMetadata(text, *metadata));
    EXPECT_FALSE(ImageFileRenderer::writeMetadata(dir.filePath(QStringLiteral("missing.jpg")), *metadata));
}

TEST(SharedImageProcessingContext, DownsampledToTheLongestSide)
{
    QTemporaryDir dir;
    const QString big = dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(markedImage(4000, 3000).save(big, "JPEG", 90));
    // The limit is for the longest side and the other follows in proportion: 4000 x 3000 becomes
    // 1000 x 750.
    const auto small = SharedImageProcessingContext::downsampledImage(big, 1000);
    ASSERT_TRUE(small.has_value());
    EXPECT_EQ(small->size(), QSize(1000, 750));
    EXPECT_TRUE(isMarker(small->pixel(5, 5)));

    // Smaller images come back at their own size.
    const QString tiny = dir.filePath(QStringLiteral("tiny.png"));
    ASSERT_TRUE(markedImage(120, 80).save(tiny));
    // The longest side is 120, below the limit of 1000, and the picture is not enlarged to reach
    // it.
    const auto same = SharedImageProcessingContext::downsampledImage(tiny, 1000);
    ASSERT_TRUE(same.has_value());
    EXPECT_EQ(same->size(), QSize(120, 80));

    const QString png = dir.filePath(QStringLiteral("wide.png"));
    ASSERT_TRUE(markedImage(900, 300).save(png));
    // The limit may be fractional and is cut down to whole pixels: 300.7 counts as 300, so 900 x
    // 300 becomes 300 x 100.
    const auto png300 = SharedImageProcessingContext::downsampledImage(png, 300.7);
    ASSERT_TRUE(png300.has_value());
    EXPECT_EQ(png300->size(), QSize(300, 100));

    // A limit of zero gives an empty optional even for a readable file, and so does a missing
    // file.
    EXPECT_FALSE(SharedImageProcessingContext::downsampledImage(big, 0).has_value());
    EXPECT_FALSE(
        SharedImageProcessingContext::downsampledImage(dir.filePath(QStringLiteral("missing.jpg")), 100).has_value());
}

TEST(SharedImageProcessingContext, RotatedPhotoComesBackUpright)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(writeOrientedJpeg(jpeg, markedImage(800, 400), 6));
    // The limit applies to the picture as shown: 400 x 800 upright is reduced to 100 x 200, with
    // the marker moved to the top right.
    const auto small = SharedImageProcessingContext::downsampledImage(jpeg, 200);
    ASSERT_TRUE(small.has_value());
    ASSERT_EQ(small->size(), QSize(100, 200));
    expectTurnedClockwise(*small);

    if (!canEncodeHeic())
        GTEST_SKIP() << "libheif has no HEVC encoder here";
    const QString heic = dir.filePath(QStringLiteral("turned.heic"));
    ASSERT_TRUE(writeHeic(heic, markedImage(256, 128), heif_orientation_rotate_90_cw));
    const auto h = SharedImageProcessingContext::downsampledImage(heic, 64);
    ASSERT_TRUE(h.has_value());
    ASSERT_EQ(h->size(), QSize(32, 64));
    expectTurnedClockwise(*h);
    // With a limit above the longest side the HEIC keeps its size but is still turned, from 256 x
    // 128 to 128 x 256.
    const auto full = SharedImageProcessingContext::downsampledImage(heic, 1000);
    ASSERT_TRUE(full.has_value());
    EXPECT_EQ(full->size(), QSize(128, 256));
}

// JPEGs are decoded by TurboJPEG and turned here: every EXIF orientation must match Qt's own.
TEST(ImageFileRenderer, EveryJpegOrientationMatchesQtsTurn)
{
    QTemporaryDir dir;
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path = dir.filePath(QStringLiteral("o%1.jpg").arg(orientation));
        // The sides differ on purpose. Orientations 1 and 5 both leave the marker at the top left,
        // and only the swapped size tells them apart; size and marker corner together separate all
        // eight.
        ASSERT_TRUE(writeOrientedJpeg(path, markedImage(60, 36), orientation));
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage expected = reader.read();
        const QImage upright = ImageFileRenderer::normalizedImage(path);
        ASSERT_EQ(upright.size(), expected.size());
        // Only the place of the marker is compared, not exact colours, since two decoders may
        // differ slightly on the same JPEG.
        for (const QPoint p : {QPoint(2, 2), QPoint(upright.width() - 3, 2), QPoint(2, upright.height() - 3),
                               QPoint(upright.width() - 3, upright.height() - 3)})
            EXPECT_EQ(isMarker(upright.pixel(p)), isMarker(expected.pixel(p))) << p.x() << "," << p.y();
    }
}

TEST(ImageFileRenderer, TruncatedJpegIsUnreadable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(noisyImage(200, 150).save(path, "JPEG", 90));
    // Two thirds of the file keeps the header and the first rows. JPEG decoders usually treat an
    // early end as a mere warning and fill in the rest, so the renderer has to turn this into an
    // error.
    ASSERT_TRUE(truncateFile(path, QFileInfo(path).size() * 2 / 3));
    EXPECT_THROW(ImageFileRenderer::normalizedImage(path), ProcessingError);
}

// The colour sampling a JPEG was stored with, turned as the picture is shown; none for a PNG.
TEST(ImageFileRenderer, ChromaSamplingFollowsTheTurn)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("wide-chroma.jpg"));
    const QImage picture = markedImage(64, 48);
    // Sampling is given as horizontal by vertical factors, first as stored in the file and then as
    // it applies to the turned picture.
    struct Case {
        QSize stored;
        int orientation;
        QSize upright;
    };
    // Orientation 6 swaps the axes, so 2 x 1 becomes 1 x 2. Equal factors such as 2 x 2 look the
    // same after any turn, and the half turn of orientation 3 swaps nothing.
    for (const Case c : {Case{QSize(2, 1), 1, QSize(2, 1)}, Case{QSize(2, 1), 6, QSize(1, 2)},
                         Case{QSize(2, 2), 8, QSize(2, 2)}, Case{QSize(1, 1), 3, QSize(1, 1)}}) {
        SCOPED_TRACE(c.orientation);
        ASSERT_TRUE(writeText(jpeg, JpegCodec::encodeFitted(picture, 0.8, c.stored)));
        ASSERT_TRUE(setExifOrientation(jpeg, c.orientation));
        // The codec reports what the file stores and ignores orientation; only the renderer's call
        // on the next line takes the turn into account.
        EXPECT_EQ(JpegCodec::chromaSampling(jpeg), c.stored);
        EXPECT_EQ(ImageFileRenderer::uprightChromaSampling(jpeg), c.upright);
    }
    const QString png = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(png));
    // A PNG and a missing file both give an empty optional here, so no sampling is known and no
    // error is thrown.
    EXPECT_EQ(ImageFileRenderer::uprightChromaSampling(png), std::nullopt);
    EXPECT_EQ(ImageFileRenderer::uprightChromaSampling(dir.filePath(QStringLiteral("missing.jpg"))), std::nullopt);
}

// What decoding a file holds: a progressive JPEG keeps all its coefficients (whole blocks of
// each component, rounded up to whole sampling units, so 4:4:4 twice what 4:2:0 keeps) beside
// the picture, a single-scan one none; a turned picture is copied once the decoder is gone.
TEST(ImageFileRenderer, DecodingHoldsTheCoefficientsOfAProgressiveJpeg)
{
    QTemporaryDir dir;
    const QString jpeg = dir.filePath(QStringLiteral("photo.jpg"));
    const QImage picture = noisyImage(100, 75);
    constexpr qint64 block = 128; // 64 coefficients of two bytes
    // The block count is the number of 8 x 8 coefficient blocks the decoder must keep over all
    // components, zero for a single-scan file.
    struct Case {
        int subsampling;
        bool progressive;
        // For 4:2:2 the brightness has 14 x 10 = 140 blocks and each colour 7 x 10 = 70, together
        // 280. For 4:4:4 all three components have 13 x 10 = 130, together 390 blocks or 49920
        // bytes.
        qint64 blocks;
    };
    // 100 x 75 is 13 x 10 blocks; 4:2:0 rounds them up to 14 x 10 for 7 x 5 colour blocks.
    for (const Case c :
         {Case{TJSAMP_420, false, 0}, Case{TJSAMP_444, false, 0}, Case{TJSAMP_420, true, 140 + 2 * 35},
          Case{TJSAMP_422, true, 140 + 2 * 70}, Case{TJSAMP_444, true, 3 * 130}, Case{TJSAMP_GRAY, true, 130}}) {
        SCOPED_TRACE(testing::Message() << "sampling " << c.subsampling << (c.progressive ? " progressive" : ""));
        ASSERT_TRUE(writeJpeg(jpeg, picture, c.subsampling, c.progressive));
        EXPECT_EQ(JpegCodec::decoderHeldBytes(jpeg), c.blocks * block);
        // While an upright file is decoded, three things are held together: the picture at four
        // bytes a pixel, here 30000 bytes, the file's own bytes and the kept coefficients.
        EXPECT_EQ(ImageFileRenderer::normalizedImageBytes(jpeg),
                  100 * 75 * 4 + QFileInfo(jpeg).size() + c.blocks * block);
    }
    // A turn copies the picture once the file's bytes and the decoder are gone.
    const QImage large = markedImage(400, 300);
    ASSERT_TRUE(writeJpeg(jpeg, large, TJSAMP_420, false));
    ASSERT_TRUE(setExifOrientation(jpeg, 6));
    // The estimate is the larger of two moments: decoding, or holding the picture and its turned
    // copy. With a small single-scan file the copy is the larger, 2 x 480000 bytes.
    EXPECT_EQ(ImageFileRenderer::normalizedImageBytes(jpeg), 2 * 400 * 300 * 4);
    ASSERT_TRUE(writeJpeg(jpeg, large, TJSAMP_444, true));
    ASSERT_TRUE(setExifOrientation(jpeg, 6));
    // Here decoding is the larger moment. 400 x 300 has 50 x 38 blocks in each of three
    // components, 729600 bytes of coefficients, which is more than the 480000 bytes of a second
    // picture.
    EXPECT_EQ(ImageFileRenderer::normalizedImageBytes(jpeg),
              400 * 300 * 4 + QFileInfo(jpeg).size() + *JpegCodec::decoderHeldBytes(jpeg));

    const QString png = dir.filePath(QStringLiteral("picture.png"));
    ASSERT_TRUE(picture.save(png));
    // Only JPEGs have a coefficient figure. A PNG still gets an estimate from its picture and file
    // size, while a file that is no picture or is missing has neither.
    EXPECT_EQ(JpegCodec::decoderHeldBytes(png), std::nullopt);
    EXPECT_EQ(ImageFileRenderer::normalizedImageBytes(png), 100 * 75 * 4 + QFileInfo(png).size());
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(writeText(text, "no picture"));
    EXPECT_EQ(JpegCodec::decoderHeldBytes(text), std::nullopt);
    EXPECT_EQ(ImageFileRenderer::normalizedImageBytes(text), std::nullopt);
    EXPECT_EQ(ImageFileRenderer::normalizedImageBytes(dir.filePath(QStringLiteral("missing.jpg"))), std::nullopt);
}

// An upright JPEG recompressed row by row gives the bytes of decoding it whole and encoding the
// picture, on real photos (4:2:0 and 4:4:4 sources), a grey one and a progressive one, at qualities
// on both sides of the switch to 4:4:4 and of the one to the accurate transform. Files that need
// a turn or are CMYK are left to the caller; damaged ones are unreadable, as when decoded whole.
TEST(ImageFileRenderer, RecompressedJpegMatchesDecodingThenEncoding)
{
    QTemporaryDir dir;
    const QString leaves = QStringLiteral("/usr/share/wallpapers/FallenLeaf/contents/images/2560x1600.jpg");
    const QString bark = QStringLiteral("/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg");
    // The test needs these three photos on the machine, since a missing one makes normalizedImage
    // throw. This one is also the source of the full-colour, grey, progressive and cut files
    // below.
    const QImage photo =
        ImageFileRenderer::normalizedImage(QStringLiteral("/usr/share/backgrounds/mate/nature/Blinds.jpg"));
    const QString full = dir.filePath(QStringLiteral("full-colour.jpg"));
    ASSERT_TRUE(writeText(full, JpegCodec::encodeFitted(photo, 0.9, JpegCodec::fullChroma)));
    const QString grey = dir.filePath(QStringLiteral("grey.jpg"));
    ASSERT_TRUE(photo.convertToFormat(QImage::Format_Grayscale8).save(grey, "JPEG", 80));
    const QString progressive = dir.filePath(QStringLiteral("progressive.jpg"));
    {
        // The writer lives in its own block so that the file is closed before it is read.
        QImageWriter writer(progressive, "jpeg");
        writer.setProgressiveScanWrite(true);
        // 333 x 217 is no multiple of 8 or 16, so the last column and row of blocks are only
        // partly filled and the padding at the edges is compared too.
        ASSERT_TRUE(writer.write(photo.copy(0, 0, 333, 217)));
    }
    for (const QString& path : {leaves, bark, full, grey, progressive}) {
        for (const int quality : {65, 90, 96}) {
            SCOPED_TRACE(testing::Message() << path.toStdString() << " at " << quality);
            // An empty optional means that the file is not suited to this way and the caller must
            // decode it whole; for these upright files it must not happen.
            const std::optional<QByteArray> streamed = ImageFileRenderer::uprightJpegRecompressed(path, quality);
            ASSERT_TRUE(streamed.has_value());
            // Compares whole files byte by byte, so decoding, sampling choice, tables and headers
            // all have to agree. A change to encode must be matched in the row-by-row path.
            EXPECT_EQ(*streamed, JpegCodec::encode(ImageFileRenderer::normalizedImage(path), quality));
        }
    }

    const QString turned = dir.filePath(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(writeOrientedJpeg(turned, markedImage(80, 40), 6));
    // Row by row the picture can only be written in stored order, so a turned file is declined
    // with an empty optional, as are CMYK and PNG files, and not reported as an error.
    EXPECT_FALSE(ImageFileRenderer::uprightJpegRecompressed(turned, 65).has_value());
    const QString cmyk = dir.filePath(QStringLiteral("cmyk.jpg"));
    ASSERT_TRUE(writeCmykJpeg(cmyk, markedImage(64, 48)));
    EXPECT_FALSE(ImageFileRenderer::uprightJpegRecompressed(cmyk, 65).has_value());
    const QString png = dir.filePath(QStringLiteral("plain.png"));
    ASSERT_TRUE(markedImage(30, 20).save(png));
    EXPECT_FALSE(ImageFileRenderer::uprightJpegRecompressed(png, 65).has_value());
    const QString cut = dir.filePath(QStringLiteral("cut.jpg"));
    // The first 40000 bytes keep the header valid, so the damage is only met once rows are being
    // read.
    ASSERT_TRUE(writeText(cut, JpegCodec::encode(photo, 80).left(40000)));
    // Damage must throw rather than return an empty optional, which would tell the caller to go on
    // and decode the file another way.
    try {
        ImageFileRenderer::uprightJpegRecompressed(cut, 65);
        ADD_FAILURE() << "a cut stream was recompressed";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e, ProcessingError::unreadableFile(cut));
    }
}
