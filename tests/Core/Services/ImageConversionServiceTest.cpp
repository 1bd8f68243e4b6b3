/*
 * Runs the image conversion service on pictures generated in a temporary folder, then decodes what
 * it wrote to check size, colours, transparency and metadata. Sources lie at the top of that
 * folder and results go to its "out" subfolder, so listing the subfolder shows whether a failed or
 * cancelled run left anything behind. Failures are compared as ProcessingError values or cases,
 * and wrong inputs are chosen so that the error also tells how far the service got. The PDF maker
 * is static state shared by all services, so a test that installs one must clear it before its
 * captured locals go away.
 */
#include "Core/Services/ImageConversionService.h"

#include "Core/Services/ImageFileRenderer.h"
#include "Core/Services/ImageFileWriter.h"
#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/JpegBudgetFit.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/ImageConversionSummaries.h"

#include <QDir>
#include <QImageReader>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ImageTestFiles;

namespace {

// GoogleTest builds a new fixture for each test, so tests share no files and may reuse names such
// as photo.png.
class ImageConversionServiceTest : public ::testing::Test {
protected:
    // Only builds a path and creates nothing, so a name that no test step writes stands for a
    // missing file.
    QString input(const QString& name) const { return m_dir.filePath(name); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // A new service over the same folder on each call. Tests that call it twice therefore also
    // show that nothing has to be carried from one service object to the next.
    ImageConversionService service() const { return ImageConversionService(FileExportService(outputFolder())); }
    // Hidden and system entries are listed too, so a leftover dot-named temporary file would be
    // seen. A folder that does not exist gives an empty list, which also counts as nothing left
    // behind.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    // Deletes the folder with its contents when the fixture is destroyed, so paths from input()
    // and outputs are valid only inside the test.
    QTemporaryDir m_dir;
};

// Runs the callable and returns the case of the ProcessingError it throws. Other exception types
// pass through and fail the test. Without an exception the failure is already recorded, and
// NoInput is returned only because a value is needed.
ProcessingError::Case caseOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const ProcessingError& e) {
        return e.errorCase();
    }
    ADD_FAILURE() << "no ProcessingError";
    return ProcessingError::Case::NoInput;
}

// Reads the pixels exactly as stored. The format comes from the content, not the suffix, and
// orientation is not applied, so an output that relied on an orientation tag would show up
// unturned. A failed read gives a null image, whose size then fails the size checks.
QImage readBack(const QString& path)
{
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    return reader.read();
}

} // namespace

// Pins the encoder quality behind each level. The values are plain literals on both sides, so
// exact comparison of doubles is fine here.
TEST_F(ImageConversionServiceTest, LevelsAndFormatsReadFromTheirRawValues)
{
    EXPECT_EQ(CompressionLevels::quality(CompressionLevel::Light), 0.85);
    EXPECT_EQ(CompressionLevels::quality(CompressionLevel::Standard), 0.65);
    EXPECT_EQ(CompressionLevels::quality(CompressionLevel::High), 0.42);
    // Round trip through the raw value: two levels sharing one raw value, or a level missing from
    // the lookup, would break it.
    for (CompressionLevel level : CompressionLevels::allCases())
        EXPECT_EQ(CompressionLevels::fromRawValue(CompressionLevels::rawValue(level)), level);
    for (ImageOutputFormat format : ImageOutputFormats::allCases())
        EXPECT_EQ(ImageOutputFormats::fromRawValue(ImageOutputFormats::rawValue(format)), format);
    // Lookup is exact: a capitalised level name and a file suffix used in place of a format's raw
    // value both give an empty optional.
    EXPECT_FALSE(CompressionLevels::fromRawValue(u"Light"));
    EXPECT_FALSE(ImageOutputFormats::fromRawValue(u"jpg"));
}

// Photos of every kind a library holds come out upright, opaque JPEGs with no metadata.
TEST_F(ImageConversionServiceTest, EveryKindOfPhotoCompresses)
{
    // The make function writes one kind of source to the path it is given and returns false if
    // that failed. The upright size is the one expected after the orientation is applied.
    struct Case {
        const char* name;
        std::function<bool(const QString&)> make;
        QSize upright;
    };
    // The sides differ, so a result with width and height swapped cannot pass the size check.
    const QImage marked = markedImage(64, 40);
    // Each source is later saved under a .jpg name, so the format must be passed explicitly to
    // save, and the service has to go by content rather than suffix to read the PNG ones.
    QList<Case> cases{
        {"png named jpg", [&](const QString& p) { return marked.save(p, "PNG"); }, {64, 40}},
        {"cmyk", [&](const QString& p) { return writeCmykJpeg(p, marked); }, {64, 40}},
        {"16-bit png",
         [&](const QString& p) { return marked.convertToFormat(QImage::Format_RGBA64).save(p, "PNG"); },
         {64, 40}},
        {"grey jpeg",
         [&](const QString& p) { return marked.convertToFormat(QImage::Format_Grayscale8).save(p, "JPEG"); },
         {64, 40}},
        {"palette png",
         [&](const QString& p) { return marked.convertToFormat(QImage::Format_Indexed8).save(p, "PNG"); },
         {64, 40}},
    };
    // Orientations 5 to 8 swap the axes, so 64 x 40 becomes 40 x 64, while 2 to 4 only mirror or
    // half-turn. The orientation is captured by value because the lambda runs after this loop has
    // ended.
    for (int orientation = 2; orientation <= 8; ++orientation)
        cases.append({"exif", [&, orientation](const QString& p) { return writeOrientedJpeg(p, marked, orientation); },
                      orientation >= 5 ? QSize(40, 64) : QSize(64, 40)});
    // HEIC sources can only be made where libheif has an encoder; elsewhere the batch simply runs
    // without this entry.
    if (canEncodeHeic())
        cases.append({"heic named jpg",
                      [&](const QString& p) { return writeHeic(p, marked, heif_orientation_normal); },
                      {64, 40}});

    QStringList inputs;
    for (int i = 0; i < cases.size(); ++i) {
        inputs << input(QStringLiteral("in-%1.jpg").arg(i));
        ASSERT_TRUE(cases[i].make(inputs.last())) << cases[i].name;
    }
    // The mixed kinds go through one batch, so state left from one photo would show in the next.
    // The loop below pairs results with sources by index, which requires the output order to be
    // the input order.
    const QStringList written = service().compress(inputs, CompressionLevel::Standard);
    ASSERT_EQ(written.size(), inputs.size());
    for (int i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(std::string(cases[i].name) + " " + std::to_string(i));
        // The name is the prefix followed by an upper-case UUID in groups of 8-4-4-4-12 digits,
        // which lets results from many runs share one folder.
        EXPECT_TRUE(QFileInfo(written[i])
                        .fileName()
                        .contains(QRegularExpression(
                            QStringLiteral("^compressed-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.jpg$"))));
        // The container must really be JPEG, and no transformation may be left in it: the turn has
        // to be in the pixels.
        QImageReader reader(written[i]);
        EXPECT_EQ(reader.format(), "jpeg");
        EXPECT_EQ(reader.transformation(), QImageIOHandler::TransformationNone);
        const QImage out = readBack(written[i]);
        EXPECT_EQ(out.size(), cases[i].upright);
        // Upright: the source's upright corners carry over.
        const QImage expected = ImageFileRenderer::normalizedImage(inputs[i]);
        // Two opposite corners, three pixels in: (3, 3) and (60, 36) for a 64 x 40 result. The
        // allowance of 30 grey levels covers the loss of JPEG encoding, while a marker in the
        // wrong corner is meant to exceed it.
        for (const QPoint corner : {QPoint(3, 3), QPoint(out.width() - 4, out.height() - 4)})
            EXPECT_LT(std::abs(qGray(out.pixel(corner)) - qGray(expected.pixel(corner))), 30) << corner.x();
        // Either no metadata block at all or one with no EXIF entries is accepted.
        const std::optional<ImageMetadata> metadata = ImageFileRenderer::metadataWithoutOrientation(written[i]);
        EXPECT_TRUE(!metadata || metadata->exifCount() == 0);
    }
}

TEST_F(ImageConversionServiceTest, QuarterTurnedPhotoIsWrittenUprightWithoutOrientation)
{
    const QString turned = input(QStringLiteral("turned.jpg"));
    // Orientation 6 asks for a quarter turn clockwise. The stored pixel (3, 3) of the 80 x 40
    // picture then moves to x = 39 - 3 = 36, y = 3, which is where the marker is looked for below.
    ASSERT_TRUE(writeOrientedJpeg(turned, markedImage(80, 40), 6));
    const QString out = service().compress(QStringList{turned}, CompressionLevel::Light).first();
    const QImage picture = readBack(out);
    ASSERT_EQ(picture.size(), QSize(40, 80));
    EXPECT_TRUE(isMarker(picture.pixel(36, 3))) << "the stored top left is shown top right";
    EXPECT_TRUE(isFill(picture.pixel(3, 3)));
    EXPECT_EQ(QImageReader(out).transformation(), QImageIOHandler::TransformationNone);
    // The summary measures both files. The source is stored as 80 x 40, so getting 40 x 80 for it
    // shows that its orientation is taken into account.
    const std::optional<CompressionResultSummary> summary = CompressionResultSummary::make(turned, out);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->originalPixelSize, QSize(40, 80)) << "both sizes are upright";
    EXPECT_EQ(summary->compressedPixelSize, QSize(40, 80));
}

TEST_F(ImageConversionServiceTest, TransparencyIsWhiteInJpegAndKeptInPngAndHeic)
{
    // The left half, x 0 to 19, is fully transparent and the right half is opaque blue. The
    // samples at x = 5 and x = 35 stay well away from the seam at 20, where lossy encoding mixes
    // the two.
    QImage half(40, 20, QImage::Format_ARGB32);
    half.fill(Qt::transparent);
    for (int y = 0; y < 20; ++y)
        for (int x = 20; x < 40; ++x)
            half.setPixel(x, y, qRgba(20, 40, 220, 255));
    half.setText(QStringLiteral("Comment"), QStringLiteral("from the camera"));
    const QString png = input(QStringLiteral("half.png"));
    ASSERT_TRUE(half.save(png));
    // Proves that the source really carries the text; otherwise the later check that the text is
    // gone would pass without testing anything.
    ASSERT_FALSE(readBack(png).text(QStringLiteral("Comment")).isEmpty());

    // JPEG has no alpha channel, so transparent pixels must be laid on white before encoding. The
    // bound of 245 instead of 255 leaves room for encoding loss.
    const QImage jpeg = readBack(service().compress(QStringList{png}, CompressionLevel::High).first());
    EXPECT_GT(qGray(jpeg.pixel(5, 10)), 245) << "white where it was transparent";
    EXPECT_TRUE(isFill(jpeg.pixel(35, 10)));

    const QString convertedPng = service().convert(png, ImageOutputFormat::Png);
    EXPECT_TRUE(convertedPng.endsWith(u".png"));
    // PNG is lossless, so alpha must come back exactly as 0 and 255. The HEIC checks further down
    // allow ten levels of drift instead.
    const QImage back = readBack(convertedPng);
    EXPECT_TRUE(back.textKeys().isEmpty()) << "no text of the source";
    EXPECT_EQ(qAlpha(back.pixel(5, 10)), 0);
    EXPECT_EQ(qAlpha(back.pixel(35, 10)), 255);

    // Stands after the JPEG and PNG checks so that these still run on a machine without an HEVC
    // encoder.
    if (!ImageConversionService::canConvert(ImageOutputFormat::Heic))
        GTEST_SKIP() << "no HEVC encoder here";
    const QString heic = service().convert(png, ImageOutputFormat::Heic);
    EXPECT_TRUE(heic.endsWith(u".heic"));
    // Decoded with the renderer rather than readBack, because Qt reads HEIC only where a plugin
    // for it is installed.
    const QImage decoded = ImageFileRenderer::normalizedImage(heic);
    EXPECT_TRUE(decoded.hasAlphaChannel());
    EXPECT_LT(qAlpha(decoded.pixel(5, 10)), 10);
    EXPECT_GT(qAlpha(decoded.pixel(35, 10)), 245);
}

TEST_F(ImageConversionServiceTest, BudgetBatchFitsEveryPhotoAndMayGrowPastTheSource)
{
    // A small file whose best encoding is larger than itself: the budget, not the source, decides.
    const QString tiny = input(QStringLiteral("tiny.jpg"));
    // Quality 10 makes the source very small, so a good encoding of the same pixels takes more
    // bytes than the file itself.
    ASSERT_TRUE(noisyImage(120, 90).save(tiny, "JPEG", 10));
    const QString other = input(QStringLiteral("other.png"));
    ASSERT_TRUE(noisyImage(200, 150, 3).save(other));
    // An integer as second argument selects the byte budget, while a CompressionLevel selects
    // fixed quality. The limit holds for each photo on its own, not for the batch as a whole.
    const QStringList out = service().compress(QStringList{tiny, other}, 8000);
    ASSERT_EQ(out.size(), 2);
    for (const QString& path : out)
        EXPECT_LE(QFileInfo(path).size(), 8000);
    // Ten million bytes is no real limit for 120 x 90 pixels, so the result must grow beyond the
    // source; a rule that keeps the smaller source would fail here.
    const QString roomy = service().compress(tiny, 10'000'000);
    EXPECT_GT(QFileInfo(roomy).size(), QFileInfo(tiny).size());
}

// A budget that rules out the photo's own size: the file is read only as large as the first size
// that can fit (a PNG reduced row by row, a JPEG at a decoder scale), and the result has the size
// of the search over the whole picture, and its colours.
TEST_F(ImageConversionServiceTest, BudgetBelowTheFullSizeReadsThePhotoReduced)
{
    // Needs this wallpaper on the machine: normalizedImage throws for a missing file and the test
    // then fails at once.
    const QString photo = QStringLiteral("/usr/share/wallpapers/FallenLeaf/contents/images/2560x1600.jpg");
    const QImage whole = ImageFileRenderer::normalizedImage(photo);
    const QString png = input(QStringLiteral("leaves.png"));
    // A lossless copy of the same pixels, so the PNG and JPEG ways of reading at reduced size are
    // both tried on one picture.
    ASSERT_TRUE(whole.save(png));
    const qint64 budget = 4000;
    // The search skips to a size under half the photo's, so the PNG is reduced while it is read.
    const QSize first = JpegBudgetFit::firstPossibleSize(whole.size(), budget, false);
    // Guards the setup. If the first possible size were at least half the width, the PNG would be
    // read whole and the comparison would say nothing about reduced reading.
    ASSERT_LT(first.width() * 2, whole.width());
    for (const QString& path : {photo, png}) {
        SCOPED_TRACE(path.toStdString());
        // The reference: the same search given the fully decoded picture and the same chroma
        // sampling, so the only difference is how much of the file was read.
        const JpegBudgetFit::Result plain = JpegBudgetFit::fit(ImageFileRenderer::normalizedImage(path), budget,
                                                               ImageFileRenderer::uprightChromaSampling(path));
        const QString written = service().compress(path, budget);
        EXPECT_LE(QFileInfo(written).size(), budget);
        const QImage ours = readBack(written).convertToFormat(QImage::Format_RGB32);
        QImage reference;
        ASSERT_TRUE(reference.loadFromData(plain.bytes, "JPEG"));
        reference.convertTo(QImage::Format_RGB32);
        // Reading less of the file must not change which size the search settles on, and the pixel
        // loop below needs equal sizes as well.
        ASSERT_EQ(ours.size(), plain.pixelSize);
        ASSERT_EQ(reference.size(), plain.pixelSize);
        // Bytes cannot be compared, because shrinking inside a decoder rounds differently from
        // shrinking the decoded picture. The absolute differences are summed and divided by
        // channels times pixels: for 100 x 50 pixels a sum below 60000 would pass.
        qint64 difference = 0;
        for (int y = 0; y < ours.height(); ++y)
            for (int x = 0; x < ours.width(); ++x) {
                const QRgb a = ours.pixel(x, y), b = reference.pixel(x, y);
                difference +=
                    std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
            }
        EXPECT_LT(double(difference) / (3.0 * ours.width() * ours.height()), 4.0) << "mean difference a channel";
    }
}

TEST_F(ImageConversionServiceTest, BudgetBelowOneIsRefusedBeforeTheFileIsRead)
{
    const QString text = input(QStringLiteral("notes.jpg"));
    // The file holds plain text, so reading it first would give an unreadable-file error. Getting
    // InvalidImageDimensions instead shows that the budget is checked before the file, for a
    // single photo and for a list.
    ASSERT_TRUE(writeText(text, "hello"));
    EXPECT_EQ(caseOf([&] { service().compress(text, 0); }), ProcessingError::Case::InvalidImageDimensions);
    EXPECT_EQ(caseOf([&] { service().compress(QStringList{text}, qint64(-1)); }),
              ProcessingError::Case::InvalidImageDimensions);
    // An empty batch is no error: it returns an empty list and writes nothing.
    EXPECT_TRUE(service().compress(QStringList{}, CompressionLevel::High).isEmpty());
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(ImageConversionServiceTest, UnreadableInputsNameTheFile)
{
    const QString jpeg = input(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(noisyImage(300, 200).save(jpeg, "JPEG", 90));
    // Half the file keeps a valid header but loses picture data, so the error has to come from
    // decoding and a partly filled picture must not be accepted.
    ASSERT_TRUE(truncateFile(jpeg, QFileInfo(jpeg).size() / 2));
    const QString pngCut = input(QStringLiteral("cut.png"));
    ASSERT_TRUE(noisyImage(300, 200).save(pngCut, "PNG"));
    ASSERT_TRUE(truncateFile(pngCut, QFileInfo(pngCut).size() / 2));
    const QString huge = input(QStringLiteral("huge.png"));
    // The header claims 3.6 billion pixels with no data behind them, so this stands for a picture
    // that is too large to decode.
    ASSERT_TRUE(writePngHeaderOnly(huge, 60000, 60000));
    const QString text = input(QStringLiteral("text.jpg"));
    ASSERT_TRUE(writeText(text, "not a picture at all"));
    const QString empty = input(QStringLiteral("empty.jpg"));
    ASSERT_TRUE(writeText(empty, {}));
    // Never written, so this one is the missing file.
    const QString gone = input(QStringLiteral("gone.jpg"));

    for (const QString& path : {jpeg, pngCut, huge, text, empty, gone}) {
        SCOPED_TRACE(path.toStdString());
        // Route 0 is fixed quality, 1 a byte budget and 2 a format conversion. All three must
        // report the same error with the path of the file at fault.
        for (int route = 0; route < 3; ++route) {
            try {
                if (route == 0)
                    service().compress(QStringList{path}, CompressionLevel::Standard);
                else if (route == 1)
                    service().compress(path, 50000);
                else
                    service().convert(path, ImageOutputFormat::Png);
                ADD_FAILURE() << "route " << route << " accepted it";
            } catch (const ProcessingError& e) {
                EXPECT_EQ(e, ProcessingError::unreadableFile(path)) << "route " << route;
            }
        }
    }
    EXPECT_TRUE(outputs().isEmpty());
}

// A batch leaves all its outputs or none: a bad photo, or a cancel, takes back what was written.
TEST_F(ImageConversionServiceTest, FailedOrCancelledBatchLeavesNothing)
{
    const QString first = input(QStringLiteral("1.jpg")), second = input(QStringLiteral("2.jpg")),
                  third = input(QStringLiteral("3.jpg"));
    ASSERT_TRUE(noisyImage(64, 48).save(first, "JPEG"));
    ASSERT_TRUE(writeText(second, "broken"));
    ASSERT_TRUE(noisyImage(64, 48).save(third, "JPEG"));

    // Both batch overloads are run, because the promise to leave nothing must hold for fixed
    // quality as well as for a budget.
    for (const bool byBudget : {false, true}) {
        QList<int> started;
        ImageConversionService::BatchControl control;
        // The callback gets a number counted from 1 and the batch total. Photo 2 is reported
        // although it cannot be read, so the call comes before the photo is decoded.
        control.progress = [&](int number, int total) {
            EXPECT_EQ(total, 3);
            started << number;
        };
        try {
            if (byBudget)
                service().compress(QStringList{first, second, third}, qint64(20000), control);
            else
                service().compress(QStringList{first, second, third}, CompressionLevel::Standard, control);
            ADD_FAILURE() << "no error";
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e, ProcessingError::unreadableFile(second));
        }
        EXPECT_EQ(started, (QList<int>{1, 2})) << "the third photo is never touched";
        EXPECT_TRUE(outputs().isEmpty()) << outputs().join(u' ').toStdString();
    }

    ImageConversionService::BatchControl cancelling;
    // The cancel is raised when the second photo is announced, after the first has been handled.
    // All inputs here are readable, so only the cancel can end the batch, and it must surface as
    // OperationCancelled, not as a ProcessingError.
    cancelling.progress = [&](int number, int) {
        if (number == 2)
            cancelling.cancel.cancel();
    };
    EXPECT_THROW(service().compress(QStringList{first, third, first}, CompressionLevel::Light, cancelling),
                 OperationCancelled);
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(ImageConversionServiceTest, UnwritableOutputFolderLeavesNothing)
{
    const QString photo = input(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(noisyImage(64, 48).save(photo, "JPEG"));
    // Kept in a variable because the folder is replaced next; calling service() again would build
    // a new one on the blocked path.
    const ImageConversionService writer = service();
    // The folder turns into a file after the service was made: nothing can be written in it.
    ASSERT_TRUE(QDir(outputFolder()).removeRecursively());
    ASSERT_TRUE(writeText(outputFolder(), "in the way"));
    EXPECT_EQ(caseOf([&] { writer.compress(QStringList{photo}, CompressionLevel::Standard); }),
              ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(caseOf([&] { writer.compress(photo, 100000); }), ProcessingError::Case::UnableToWrite);
    EXPECT_EQ(caseOf([&] { writer.convert(photo, ImageOutputFormat::Png); }), ProcessingError::Case::UnableToWrite);
    // The text in the way is 10 bytes long, so an unchanged size shows that the blocking file was
    // not overwritten.
    EXPECT_EQ(QFileInfo(outputFolder()).size(), 10);

    // A full disk: /dev/full takes no bytes.
    if (QFileInfo::exists(QStringLiteral("/dev/full"))) {
        try {
            ImageFileWriter::writeBytes(QStringLiteral("/dev/full"), "bytes");
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e.errorCase(), ProcessingError::Case::UnableToWrite);
        }
    }
}

TEST_F(ImageConversionServiceTest, ConversionsGetFreshNamesAndPdfGoesToTheInstalledMaker)
{
    const QString photo = input(QStringLiteral("photo.png"));
    ASSERT_TRUE(noisyImage(30, 20).save(photo));
    // The same source is converted twice to the same format; the second result must get its own
    // name instead of replacing the first.
    const QString a = service().convert(photo, ImageOutputFormat::Jpeg);
    const QString b = service().convert(photo, ImageOutputFormat::Jpeg);
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(u"converted-"));
    EXPECT_TRUE(QFileInfo(a).fileName().endsWith(u".jpg"));
    // A slash in the prefix becomes a dash, so a prefix cannot point into a subfolder: "a/b" gives
    // a file name starting with "a-b-".
    EXPECT_EQ(service().outputPath(QStringLiteral("a/b"), QStringLiteral("jpg")).section(u'/', -1).left(4), u"a-b-");

    // Installing an empty function removes the maker. PDF then counts as unavailable, and asking
    // for it anyway gives UnableToWrite.
    ImageConversionService::installPDFMaker({});
    EXPECT_FALSE(ImageConversionService::canConvert(ImageOutputFormat::Pdf));
    EXPECT_EQ(caseOf([&] { service().convert(photo, ImageOutputFormat::Pdf); }), ProcessingError::Case::UnableToWrite);

    QStringList handedPaths;
    // Starts with values that differ from the expected ones in every field, so the later
    // comparison only passes if the maker really received a layout.
    ImagePDFLayout handedLayout{ImagePDFLayout::Paper::A4, 12, ImagePDFLayout::Quality::Original};
    QString handedFolder;
    ImageConversionService::installPDFMaker(
        [&](const QStringList& paths, const ImagePDFLayout& layout, const FileExportService& exporter) -> QString {
            handedPaths = paths;
            handedLayout = layout;
            handedFolder = exporter.directoryPath();
            if (paths.first().endsWith(u"bad"))
                throw ProcessingError::noInput();
            return exporter.uniqueFilePath(QStringLiteral("images-to-pdf"), QStringLiteral("pdf"));
        });
    EXPECT_TRUE(ImageConversionService::canConvert(ImageOutputFormat::Pdf));
    const QString pdf = service().convert(photo, ImageOutputFormat::Pdf);
    EXPECT_TRUE(QFileInfo(pdf).fileName().startsWith(u"images-to-pdf-"));
    EXPECT_EQ(handedPaths, QStringList{photo});
    EXPECT_EQ(handedLayout,
              (ImagePDFLayout{ImagePDFLayout::Paper::Original, 0, ImagePDFLayout::Quality::SuitableForSharing}));
    EXPECT_EQ(handedFolder, QDir(outputFolder()).absolutePath());
    // No file named "bad" exists, yet the error is the maker's own NoInput: the path is handed on
    // without the service reading it first.
    EXPECT_EQ(caseOf([&] { service().convert(input(QStringLiteral("bad")), ImageOutputFormat::Pdf); }),
              ProcessingError::Case::NoInput)
        << "the engine's errors pass unchanged";
    // Removes the maker before the locals it refers to go out of scope, and leaves no maker behind
    // for later tests.
    ImageConversionService::installPDFMaker({});
}

TEST(ImageConversionServiceParser, TypedBudgets)
{
    // The typed number is multiplied by the unit and the fraction is dropped; an empty expected
    // value means the text is refused.
    struct Case {
        const char* text;
        qint64 unit;
        std::optional<qint64> expected;
    };
    constexpr qint64 max = std::numeric_limits<qint64>::max();
    // A result must be at least 1 and below the largest qint64. "0.0019" x 1000 is 1.9 and gives
    // 1, but "0.0004" gives 0 and is refused. Near the top, 9223372036854775 x 1000 still fits and
    // 9223372036854776 x 1000 does not. Surrounding white space is ignored, while signs,
    // exponents, commas, inner spaces and digits other than 0 to 9 are refused. Long inputs need
    // exact arithmetic, since a double cannot hold 19 digits.
    const Case cases[] = {
        {"500", 1000, 500000},
        {" 1.5 ", 1000, 1500},
        {"\t1.5\n", 1'000'000, 1'500'000},
        {".5", 1000, 500},
        {"5.", 1000, 5000},
        {"1", 1'000'000, 1'000'000},
        {"0.0004", 1000, std::nullopt},
        {"0.001", 1000, 1},
        {"0.0019", 1000, 1}, // rounded down
        {"1,5", 1000, std::nullopt},
        {"-1", 1000, std::nullopt},
        {"+1", 1000, std::nullopt},
        {"1e3", 1000, std::nullopt},
        {".", 1000, std::nullopt},
        {"1..5", 1000, std::nullopt},
        {"1 5", 1000, std::nullopt},
        {"", 1000, std::nullopt},
        {"   ", 1000, std::nullopt},
        {"0", 1000, std::nullopt},
        {"５００", 1000, std::nullopt}, // full-width digits
        {"٥", 1000, std::nullopt},      // other scripts' digits
        {"500", 0, std::nullopt},
        {"500", -1000, std::nullopt},
        {"9223372036854775806", 1, 9223372036854775806},
        {"9223372036854775807", 1, std::nullopt}, // the product must stay below the largest value
        {"9223372036854775", 1000, 9223372036854775000},
        {"9223372036854776", 1000, std::nullopt},
        {"9223372036854774.999", 1000, 9223372036854774999},
        {"123456789012345678901234567890", 1000, std::nullopt}, // 30 digits
        {"0.123456789012345678901234567890", 1'000'000, 123456},
        {"000000000000000000000000000001.5", 1000, 1500},
        {"1", max, std::nullopt},
        {"0.5", max, max / 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " × " + std::to_string(c.unit));
        EXPECT_EQ(ImageConversionService::targetByteCount(QString::fromUtf8(c.text), c.unit), c.expected);
    }
}

TEST_F(ImageConversionServiceTest, BadgesAndSummaries)
{
    // The badge depends on the suffix alone, since none of these files exist: it is put in upper
    // case, JPEG is shortened to JPG, and a name without a suffix has an empty badge.
    for (const auto& [name, badge] : {std::pair{"a.JPEG", "JPG"},
                                      {"a.jpg", "JPG"},
                                      {"a.png", "PNG"},
                                      {"a.heic", "HEIC"},
                                      {"a.pdf", "PDF"},
                                      {"a.webp", "WEBP"},
                                      {"noextension", ""}})
        EXPECT_EQ(ImageConversionResultSummary{input(QString::fromUtf8(name))}.formatBadge(), QString::fromUtf8(badge))
            << name;

    const QString photo = input(QStringLiteral("photo.png"));
    ASSERT_TRUE(noisyImage(30, 20).save(photo));
    const QString result = service().convert(photo, ImageOutputFormat::Jpeg);
    std::optional<CompressionResultSummary> summary = CompressionResultSummary::make(photo, result);
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->originalByteCount, QFileInfo(photo).size());
    EXPECT_EQ(summary->compressedByteCount, QFileInfo(result).size());
    EXPECT_EQ(summary->compressedPixelSize, QSize(30, 20));
    EXPECT_FALSE(ImageConversionResultSummary{result}.fileSizeText().isEmpty());

    // Once the file is gone no summary can be made, whether it is passed as the result or as the
    // source.
    ASSERT_TRUE(QFile::remove(result));
    EXPECT_FALSE(CompressionResultSummary::make(photo, result)) << "a deleted result has no summary";
    EXPECT_FALSE(CompressionResultSummary::make(result, photo));
}

// A batch lends one photo's pixels to the next of its size: each output must still be its own photo.
TEST_F(ImageConversionServiceTest, SameSizedPhotosInABatchStayApart)
{
    QStringList inputs;
    // Each colour is strong in a different channel. Any two of them differ by at least 340 in
    // summed channels, far above the 30 allowed below, so pixels taken from another photo cannot
    // pass.
    const QList<QColor> colours{QColor(220, 30, 30), QColor(30, 200, 40), QColor(30, 40, 220)};
    for (int i = 0; i < colours.size(); ++i) {
        // All three have the same size and format, which is the condition under which pixels are
        // lent on.
        QImage plain(96, 64, QImage::Format_RGB32);
        plain.fill(colours[i]);
        inputs << input(QStringLiteral("plain-%1.jpg").arg(i));
        ASSERT_TRUE(plain.save(inputs.last(), "JPEG", 95));
    }
    const QStringList written = service().compress(inputs, CompressionLevel::Light);
    ASSERT_EQ(written.size(), 3);
    for (int i = 0; i < 3; ++i) {
        const QRgb centre = readBack(written[i]).pixel(48, 32);
        EXPECT_LT(std::abs(qRed(centre) - colours[i].red()) + std::abs(qGreen(centre) - colours[i].green())
                      + std::abs(qBlue(centre) - colours[i].blue()),
                  30)
            << i;
    }
}
