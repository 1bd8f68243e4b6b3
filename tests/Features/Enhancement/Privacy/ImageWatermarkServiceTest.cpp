/*
 * Checks the watermark service from its bare arithmetic up to whole batches of files. The geometry
 * tests pin font sizes, clamps, tile steps and origins as plain numbers. The render tests draw on
 * flat pictures in memory, so a pixel that differs from the source was touched by the mark. The
 * fixture tests export files into a temporary folder and read them back; refused or cancelled
 * exports are judged by the error and by what the output folder holds afterwards. The corner test
 * takes its expected position from the geometry functions, so it relies on the geometry tests for
 * their numbers.
 */
#include "Features/Enhancement/Privacy/ImageWatermarkService.h"

#include "Core/Services/ImageTestFiles.h"
#include "Core/Services/MarkupFont.h"
#include "Core/Services/ProcessingError.h"
#include "PrivacyTestImages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// One flat colour everywhere, so comparing a marked copy with it isolates the drawn text and
// shadow.
QImage plain(int width, int height, QColor color = QColor(90, 110, 130))
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

// Pixels of `a` that differ from `b` inside `area`.
int changedPixels(const QImage& a, const QImage& b, const QRect& area)
{
    // QRect's bottom and right are the last row and column inside it, hence the inclusive loops.
    // The area must lie within both pictures, and both need the same pixel layout for the raw
    // values to compare; callers convert rendered pictures to RGB32 first.
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                ++count;
    return count;
}

// Builds a style at full opacity so that marks stand out clearly in pixel counts. Density, colour
// and metadata removal keep the defaults of the style type, and tests that depend on them set them
// afterwards.
ImageWatermarkStyle styleWith(const QString& content, ImageWatermarkCorner corner)
{
    ImageWatermarkStyle style;
    style.content = content;
    style.corner = corner;
    style.opacity = 1;
    return style;
}

// Gives each test its own temporary folder, with inputs at its top and exports in "out" below it.
// Keeping the two apart lets written() count outputs without seeing the inputs.
class ImageWatermarkServiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString outputs() const { return dir.filePath(QStringLiteral("out")); }
    // Builds a fresh service on each call, so successive exports in one test share only the output
    // folder. Names must therefore stay distinct because of what is already on disk or how they
    // are made, not because of state kept in one service object.
    ImageWatermarkService service() const { return ImageWatermarkService(FileExportService(outputs())); }
    // Hidden files are listed too, so a draft left under a dotted name would be counted. A folder
    // that was not created yet gives an empty list, which is what the refusal tests expect.
    QStringList written() const { return QDir(outputs()).entryList(QDir::Files | QDir::Hidden); }
    QString file(const QString& name, const QImage& image) const
    {
        const QString path = dir.filePath(name);
        // EXPECT rather than ASSERT, because a gtest ASSERT returns without a value and cannot be
        // used in a function that returns a path.
        EXPECT_TRUE(image.save(path));
        return path;
    }
};

} // namespace

TEST(ImageWatermarkGeometry, FontSizesAndClamps)
{
    using C = ImageWatermarkCorner;
    // At a width of 300 both results are floors: 300 / 26 is about 11.5 and is raised to 18 for
    // tiles, 300 / 24 is 12.5 and is raised to 22 for a single mark. At 2600 the divisions win:
    // 2600 / 26 = 100 and 2600 / 24 = 108.333.
    EXPECT_DOUBLE_EQ(ImageWatermarkService::fontSize(300, C::tiled), 18);
    EXPECT_DOUBLE_EQ(ImageWatermarkService::fontSize(300, C::topLeading), 22);
    EXPECT_DOUBLE_EQ(ImageWatermarkService::fontSize(2600, C::tiled), 100);
    EXPECT_NEAR(ImageWatermarkService::fontSize(2600, C::center), 108.333, 0.001);

    // Each given number is fed to both functions, so one row shows two ranges: density is held in
    // 0.4 to 2.2, opacity in 0 to 1. For 5 that gives 2.2 and 1. NaN must land on the lower bound
    // of each, since a comparison with NaN is false and a careless clamp would let it through into
    // the layout.
    const struct {
        double given, density, opacity;
    } cases[] = {{0.3, 0.4, 0.3}, {0.4, 0.4, 0.4}, {5, 2.2, 1}, {-0.2, 0.4, 0}, {1.5, 1.5, 1}, {NAN, 0.4, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(ImageWatermarkService::effectiveDensity(c.given), c.density) << c.given;
        EXPECT_DOUBLE_EQ(ImageWatermarkService::clampedOpacity(c.given), c.opacity) << c.given;
    }
}

TEST(ImageWatermarkGeometry, TileStepsKeepTheirFloors)
{
    // The step starts from 1.5 text widths and 3.5 text heights, is raised to 120 by 80, and is
    // then divided by the clamped density. For a 40 × 10 text, 60 and 35 become 120 and 80, and
    // density 5 counts as 2.2. The width also may not fall below 1.05 text widths, so neighbours
    // in a row don't overlap: 600 / 2.2 is about 273 for a text 400 wide, and 420 is used instead.
    const struct {
        QSizeF text;
        double density;
        QSizeF step;
    } cases[] = {
        {{100, 30}, 1.0, {150, 105}},             // 1.5 tw, 3.5 th
        {{40, 10}, 1.0, {120, 80}},               // the 120 and 80 floors
        {{40, 10}, 5.0, {120 / 2.2, 80 / 2.2}},   // densest
        {{400, 100}, 2.2, {420, 159.0909090909}}, // 1.05 tw wins over 600 / 2.2
        {{400, 100}, 0.1, {1500, 875}},           // sparsest: 0.4
    };
    for (const auto& c : cases) {
        // Repeated divisions by 2.2 have no exact binary value, so the steps are compared within a
        // small tolerance.
        const QSizeF step = ImageWatermarkService::tileStep(c.text, c.density);
        EXPECT_NEAR(step.width(), c.step.width(), 1e-6) << c.text.width() << " " << c.density;
        EXPECT_NEAR(step.height(), c.step.height(), 1e-6) << c.text.width() << " " << c.density;
    }
}

TEST(ImageWatermarkGeometry, TileOriginsCoverTheTurnedSquare)
{
    // The diagonal D is √(300² + 400²) = 500. Tiles are laid from -D up to 1.5 D on both axes so
    // that the picture is still covered once the grid is turned.
    const QSizeF image(300, 400); // D = 500
    const QList<QPointF> origins = ImageWatermarkService::tileOrigins(image, {200, 250});
    // x and y from -500 while below 750: 7 columns (−500…700) by 5 rows (−500…500).
    ASSERT_EQ(origins.size(), 35);
    EXPECT_EQ(origins.first(), QPointF(-500, -500));
    EXPECT_EQ(origins[1], QPointF(-300, -500)); // columns inner
    EXPECT_EQ(origins.last(), QPointF(700, 500));
    // A step that divides the span exactly ends before 1.5 D.
    EXPECT_EQ(ImageWatermarkService::tileOrigins(image, {250, 250}).size(), 25);
    // An empty picture has a diagonal of 0, so the span is empty and there are no origins.
    EXPECT_TRUE(ImageWatermarkService::tileOrigins({0, 0}, {10, 10}).isEmpty());
}

TEST(ImageWatermarkGeometry, SingleOrigins)
{
    // The corners sit 28 pixels in from the edges here: the trailing x is 1000 - 200 - 28 = 772
    // and the bottom y is 800 - 50 - 28 = 722. The centre ignores the margin: (1000 - 200) / 2 =
    // 400 and (800 - 50) / 2 = 375.
    const QSizeF image(1000, 800), text(200, 50);
    using C = ImageWatermarkCorner;
    const struct {
        C corner;
        QPointF origin;
    } cases[] = {{C::topLeading, {28, 28}},
                 {C::topTrailing, {772, 28}},
                 {C::bottomLeading, {28, 722}},
                 {C::bottomTrailing, {772, 722}},
                 {C::center, {400, 375}}};
    for (const auto& c : cases)
        EXPECT_EQ(ImageWatermarkService::singleOrigin(c.corner, image, text), c.origin)
            << ImageWatermarkCorners::rawValue(c.corner).toStdString();
    // Text wider than the picture starts left of it; nothing is shrunk.
    EXPECT_LT(ImageWatermarkService::singleOrigin(C::topTrailing, {100, 100}, {300, 20}).x(), 0);
}

TEST(ImageWatermarkRender, BlankTextLeavesThePictureAndSpacesAreTrimmed)
{
    const QImage source = plain(200, 120);
    // The last string is the Unicode line separator, so trimming has to know more than ASCII white
    // space. QImage equality also compares the format, so the blank case must hand back the source
    // in its own format.
    for (const QString& blank : {QString(), QStringLiteral("  \n\t "), QStringLiteral("\u2028")})
        EXPECT_EQ(ImageWatermarkService::render(source, styleWith(blank, ImageWatermarkCorner::tiled)), source);
    const QImage trimmed =
        ImageWatermarkService::render(source, styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::center));
    const QImage padded =
        ImageWatermarkService::render(source, styleWith(QStringLiteral("  Mark \n"), ImageWatermarkCorner::center));
    EXPECT_EQ(trimmed, padded);
    // The source is converted first, because QImage counts two pictures of different formats as
    // unequal and the check would then pass even if nothing had been drawn.
    EXPECT_NE(trimmed, source.convertToFormat(trimmed.format()));
    EXPECT_EQ(trimmed.size(), source.size());
}

TEST(ImageWatermarkRender, ASingleMarkStaysInItsCorner)
{
    const QImage source = plain(600, 400);
    const QImage marked = ImageWatermarkService::render(
                              source, styleWith(QStringLiteral("Tolvane"), ImageWatermarkCorner::bottomTrailing))
                              .convertToFormat(QImage::Format_RGB32);
    // The text is measured at the size that the service picks for a picture 600 wide, so the
    // expected rectangle follows the same font and geometry as the drawing.
    const QSizeF text = MarkupFont::textSize(
        QStringLiteral("Tolvane"), ImageWatermarkService::fontSize(600, ImageWatermarkCorner::bottomTrailing));
    const QPointF origin = ImageWatermarkService::singleOrigin(ImageWatermarkCorner::bottomTrailing, {600, 400}, text);
    // Rounded out to whole pixels and widened by 4, which leaves room for the shadow and for soft
    // glyph edges beyond the measured text.
    const QRect around = QRectF(origin, text).toAlignedRect().adjusted(-4, -4, 4, 4);
    EXPECT_GT(changedPixels(marked, source, around), 50);
    // Equal counts over the whole picture and over the small rectangle mean that no pixel outside
    // it changed. The check before it rules out the trivial case where both counts are 0.
    EXPECT_EQ(changedPixels(marked, source, QRect(0, 0, 600, 400)), changedPixels(marked, source, around));
}

TEST(ImageWatermarkRender, TilesReachEveryPartAndDensityPacksThem)
{
    const QImage source = plain(800, 600);
    ImageWatermarkStyle style = styleWith(QStringLiteral("PRIVATE"), ImageWatermarkCorner::tiled);
    // The two ends of the density range are used, so the clamping leaves both values as they are.
    style.density = 2.2;
    const QImage dense = ImageWatermarkService::render(source, style).convertToFormat(QImage::Format_RGB32);
    style.density = 0.4;
    const QImage sparse = ImageWatermarkService::render(source, style).convertToFormat(QImage::Format_RGB32);
    // Counting each quarter separately catches a turned grid that misses a corner, which a total
    // over the whole picture would hide.
    for (const QRect quarter :
         {QRect(0, 0, 400, 300), QRect(400, 0, 400, 300), QRect(0, 300, 400, 300), QRect(400, 300, 400, 300)})
        EXPECT_GT(changedPixels(dense, source, quarter), 100);
    EXPECT_GT(changedPixels(dense, source, source.rect()), 2 * changedPixels(sparse, source, source.rect()));
}

TEST(ImageWatermarkRender, ShadowIsDarkUnderWhiteAndLightUnderOtherColours)
{
    // Mid grey leaves room both ways: a white mark alone can only lighten it, so a pixel under 90
    // must come from a dark shadow, and a black mark alone can only darken it, so a pixel over 170
    // must come from a light one.
    const QImage grey = plain(400, 200, QColor(128, 128, 128));
    const auto extremes = [&](ImageWatermarkColor color) {
        ImageWatermarkStyle style = styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::center);
        style.color = color;
        const QImage marked = ImageWatermarkService::render(grey, style).convertToFormat(QImage::Format_RGB32);
        // Starting from the opposite ends makes the first pixel replace both values.
        int darkest = 255, lightest = 0;
        for (int y = 0; y < marked.height(); ++y)
            for (int x = 0; x < marked.width(); ++x) {
                darkest = std::min(darkest, qGray(marked.pixel(x, y)));
                lightest = std::max(lightest, qGray(marked.pixel(x, y)));
            }
        return std::pair(darkest, lightest);
    };
    EXPECT_LT(extremes(ImageWatermarkColor::white).first, 90);   // the black shadow
    EXPECT_GT(extremes(ImageWatermarkColor::black).second, 170); // the white shadow
    EXPECT_GT(extremes(ImageWatermarkColor::gray).second, 170);
    // Opacity 0 draws neither text nor shadow.
    ImageWatermarkStyle none = styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::center);
    // A negative opacity also goes through the clamp, which turns it into 0, so this covers an
    // out-of-range style as well as an invisible mark.
    none.opacity = -0.2;
    EXPECT_EQ(ImageWatermarkService::render(grey, none).convertToFormat(QImage::Format_RGB32), grey);
}

TEST(ImageWatermarkRender, PreviewMatchesTheFullSizeMarkScaledDown)
{
    const QImage full = plain(1200, 800);
    const QImage display = full.scaled(300, 200);
    const ImageWatermarkStyle style = styleWith(QStringLiteral("PRIVATE"), ImageWatermarkCorner::tiled);
    // The full size is passed beside the small picture because the mark must be laid out for the
    // full one. A font of 1200 / 26, about 46, shows at about 11.5 when scaled by a quarter; a
    // layout computed from the width of 300 would hit the floor of 18 and look too large.
    const QImage preview = ImageWatermarkService::renderPreview(display, QSizeF(full.size()), style);
    const QImage reference =
        ImageWatermarkService::render(full, style).scaled(300, 200, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    ASSERT_EQ(preview.size(), display.size());
    qint64 difference = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 300; ++x)
            difference += std::abs(qGray(preview.pixel(x, y)) - qGray(reference.pixel(x, y)));
    // Text drawn small and text drawn large and then scaled have different edge pixels, so only
    // the mean grey difference over the 60000 pixels is bounded, at 12 of 255 levels.
    EXPECT_LT(double(difference) / (300 * 200), 12.0);
}

TEST(ImageWatermarkRender, EmojiAndVeryLongMarksDraw)
{
    const QImage source = plain(300, 200);
    EXPECT_EQ(
        ImageWatermarkService::render(source, styleWith(QStringLiteral("🔒 私密"), ImageWatermarkCorner::tiled)).size(),
        source.size());
    // Ten thousand wide letters make a text far wider than the picture. The step width grows with
    // the text, so this tries a layout whose single tile dwarfs the canvas.
    const QImage longMark =
        ImageWatermarkService::render(source, styleWith(QString(10000, QLatin1Char('W')), ImageWatermarkCorner::tiled));
    EXPECT_EQ(longMark.size(), source.size());
}

TEST_F(ImageWatermarkServiceTest, KeepsMetadataWithoutOrientationOrPreviewOnRequest)
{
    const QString input = dir.filePath(QStringLiteral("tagged.jpg"));
    // Stored as 120 × 80 with orientation 6, a quarter turn, so an upright result measures 80 ×
    // 120.
    PrivacyTestImages::writeTaggedJpeg(input, PrivacyTestImages::halves(120, 80), 6);

    ImageWatermarkStyle keep = styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::center);
    keep.removesMetadata = false;
    const QString kept = service().exportFile(input, keep);
    const QImage keptPixels(kept);
    EXPECT_EQ(keptPixels.size(), QSize(80, 120)); // turned upright
    const PrivacyTestImages::StoredMetadata keptTags = PrivacyTestImages::readBack(kept);
    EXPECT_TRUE(keptTags.hasGps);
    EXPECT_TRUE(keptTags.hasDate);
    EXPECT_TRUE(keptTags.hasXmp);
    EXPECT_FALSE(keptTags.hasThumbnail);
    // The pixels are already turned, so a kept 6 would make viewers turn them a second time. A
    // kept thumbnail would likewise show the picture from before the mark.
    EXPECT_NE(keptTags.orientation, 6);

    // This style leaves removesMetadata alone, so the test also pins that stripping is the
    // default.
    const QString stripped =
        service().exportFile(input, styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::center));
    const PrivacyTestImages::StoredMetadata strippedTags = PrivacyTestImages::readBack(stripped);
    EXPECT_FALSE(strippedTags.hasGps || strippedTags.hasDate || strippedTags.hasXmp || strippedTags.hasThumbnail);
    EXPECT_EQ(QImage(stripped).size(), QSize(80, 120));

    EXPECT_TRUE(QFileInfo(kept).fileName().startsWith(QStringLiteral("private-watermarked-")));
    EXPECT_TRUE(kept.endsWith(QStringLiteral(".jpg")));
    EXPECT_EQ(written().size(), 2); // no draft left behind
}

TEST_F(ImageWatermarkServiceTest, RefusesWhatIsNoPictureAndWritesNothing)
{
    // The name says JPEG but the content is plain text, so the refusal has to come from reading
    // the bytes and not from the suffix.
    const QString text = dir.filePath(QStringLiteral("notes.jpg"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture at all");
    f.close();
    try {
        service().exportFile(text, styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::tiled));
        FAIL() << "no error";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e.errorCase(), ProcessingError::Case::UnreadableFile);
        EXPECT_EQ(e.filePath(), text);
    }
    EXPECT_TRUE(written().isEmpty());
}

TEST_F(ImageWatermarkServiceTest, ABatchIsAllOrNothing)
{
    const QString a = file(QStringLiteral("a.png"), plain(60, 40));
    const QString c = file(QStringLiteral("c.png"), plain(60, 40));
    const QString broken = dir.filePath(QStringLiteral("b.jpg"));
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The length is given explicitly, and four bytes are far too few to hold a picture, so
    // decoding has to fail.
    f.write(QByteArray("\xFF\xD8\xFF\xE0", 4));
    f.close();
    const ImageWatermarkStyle style = styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::tiled);

    EXPECT_TRUE(service().exportFiles({}, style).isEmpty());
    try {
        // The broken file stands between two good ones, so a picture that was already marked when
        // the failure appears must not stay in the output folder. The error names the broken input
        // and not the batch as a whole.
        service().exportFiles({a, broken, c}, style);
        FAIL() << "no error";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e.filePath(), broken);
    }
    EXPECT_TRUE(written().isEmpty());

    OutputBatch::Control control;
    // Cancels from inside the progress callback when number 2 of 3 is reported, so the batch is
    // stopped after it has begun. The lambda refers to control itself, which therefore has to
    // outlive the call.
    control.progress = [&](int number, int) {
        if (number == 2)
            control.cancel.cancel();
    };
    EXPECT_THROW(service().exportFiles({a, c, a}, style, control), OperationCancelled);
    EXPECT_TRUE(written().isEmpty());

    const QStringList outputs = service().exportFiles({a, c}, style);
    ASSERT_EQ(outputs.size(), 2);
    // The two inputs have identical pixels and the same style, yet each needs its own output name
    // or one would replace the other.
    EXPECT_NE(outputs[0], outputs[1]);
    EXPECT_EQ(written().size(), 2);
}

// Pictures of every kind the tools meet come out upright at their own size; a header that
// promises 60000 × 60000 pixels is refused before anything is decoded or written.
TEST_F(ImageWatermarkServiceTest, ReadsEveryKindOfPictureAndRefusesAHugeHeader)
{
    const QImage source = PrivacyTestImages::halves(90, 60);
    struct Case {
        QString name;
        std::function<bool(const QString&)> write;
    };
    QList<Case> cases{
        {QStringLiteral("cmyk.jpg"), [&](const QString& path) { return ImageTestFiles::writeCmykJpeg(path, source); }},
        {QStringLiteral("deep.png"),
         [&](const QString& path) { return source.convertToFormat(QImage::Format_RGBA64).save(path); }},
        {QStringLiteral("alpha.png"),
         [&](const QString& path) {
             QImage alpha = source.convertToFormat(QImage::Format_ARGB32);
             // One fully transparent pixel makes sure that the alpha channel is really in use in
             // the file.
             alpha.setPixel(0, 0, qRgba(0, 0, 0, 0));
             return alpha.save(path);
         }},
        {QStringLiteral("turned.jpg"),
         [&](const QString& path) { return ImageTestFiles::writeOrientedJpeg(path, source, 8); }},
    };
    if (ImageTestFiles::canEncodeHeic())
        cases.append({QStringLiteral("phone.jpg"), [&](const QString& path) {
                          return ImageTestFiles::writeHeic(path, source, heif_orientation_normal);
                      }});
    for (const Case& c : cases) {
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(c.write(path)) << c.name.toStdString();
        const QString out = service().exportFile(path, styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::tiled));
        // Orientation 8 is a quarter turn, so the stored 90 × 60 comes out as 60 × 90; the other
        // kinds keep their size.
        const QSize expected = c.name == u"turned.jpg" ? QSize(60, 90) : QSize(90, 60);
        EXPECT_EQ(QImage(out).size(), expected) << c.name.toStdString();
    }
    const QString huge = dir.filePath(QStringLiteral("huge.png"));
    ASSERT_TRUE(ImageTestFiles::writePngHeaderOnly(huge, 60000, 60000));
    // The exports above have already filled the folder, so the refusal is checked against this
    // count instead of an empty folder. Decoding the promised picture would take 60000 × 60000 × 4
    // bytes, about 14.4 GB.
    const qsizetype before = written().size();
    try {
        service().exportFile(huge, styleWith(QStringLiteral("Mark"), ImageWatermarkCorner::tiled));
        FAIL() << "no error";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e.filePath(), huge);
    }
    EXPECT_EQ(written().size(), before);
}

// Photos marked side by side in a batch come out as each marked alone: the lanes share no
// drawing state. Packaged photos of four sizes, twice over, in the batch's order.
TEST_F(ImageWatermarkServiceTest, ABatchMarksEveryPhotoAsItIsMarkedAlone)
{
    const QString folder = QStringLiteral("/usr/share/backgrounds/mate/nature/");
    QStringList photos;
    for (const char* name : {"Blinds.jpg", "Dune.jpg", "FreshFlower.jpg", "GreenMeadow.jpg"})
        photos << folder + QString::fromLatin1(name);
    // Doubling the list gives eight jobs in which entries i and i + 4 are the same file, so equal
    // and different sizes can be in work together.
    photos += photos;
    ImageWatermarkStyle style = styleWith(QStringLiteral("仅供核验 Sample"), ImageWatermarkCorner::tiled);
    style.opacity = 0.8;
    const QStringList batch = service().exportFiles(photos, style);
    ASSERT_EQ(batch.size(), photos.size());
    for (qsizetype i = 0; i < photos.size(); ++i) {
        SCOPED_TRACE(photos[i].toStdString());
        // Relies on the batch returning its paths in input order, so that batch[i] belongs to
        // photos[i]. Comparing the decoded outputs at zero difference also requires the encoding
        // to be repeatable.
        const QImage together(batch[i]);
        const QImage alone(service().exportFile(photos[i], style));
        ASSERT_FALSE(together.isNull());
        EXPECT_EQ(together.size(), QImage(photos[i]).size());
        EXPECT_EQ(changedPixels(together, alone, together.rect()), 0);
    }
}

// What a photo holds while it is marked, which a batch admits against its budget: the canvas and
// the shadow's coverage whatever a single-scan file's colour sampling; a progressive file's
// decoding, when it holds more (its coefficients beside the picture, more at full colour).
TEST_F(ImageWatermarkServiceTest, APhotoHoldsWhatItsDecodingOrItsMarkingTakes)
{
    const QImage picture = ImageTestFiles::markedImage(320, 240);
    const QString path = dir.filePath(QStringLiteral("photo.jpg"));
    for (const int sampling : {TJSAMP_420, TJSAMP_422, TJSAMP_444}) {
        SCOPED_TRACE(sampling);
        ASSERT_TRUE(ImageTestFiles::writeJpeg(path, picture, sampling, false));
        // Four bytes per pixel for the canvas and one for the shadow's coverage: 320 × 240 × 5 =
        // 384000, the same for all three samplings.
        EXPECT_EQ(ImageWatermarkService::heldBytes(path), 320 * 240 * 5);
    }
    ASSERT_TRUE(ImageTestFiles::writeJpeg(path, picture, TJSAMP_420, true));
    const qint64 progressive = ImageWatermarkService::heldBytes(path);
    // The picture is 40 × 30 blocks of 8 × 8 pixels, and a block holds 64 coefficients of two
    // bytes, 128 in all. With 4:2:0 the two colour planes add half again, so 1800 blocks take
    // 230400 bytes. With the 307200 bytes of the picture and the file itself, this exceeds the
    // 384000 of marking.
    EXPECT_EQ(progressive, 320 * 240 * 4 + QFileInfo(path).size() + 40 * 30 * 3 / 2 * 128);
    ASSERT_TRUE(ImageTestFiles::writeJpeg(path, picture, TJSAMP_444, true));
    // At full colour all three planes have 1200 blocks, so the coefficients take 3600 × 128 =
    // 460800 bytes.
    EXPECT_EQ(ImageWatermarkService::heldBytes(path), 320 * 240 * 4 + QFileInfo(path).size() + 40 * 30 * 3 * 128);
    // A file that cannot be read counts as holding nothing; the estimate does not throw.
    EXPECT_EQ(ImageWatermarkService::heldBytes(dir.filePath(QStringLiteral("missing.jpg"))), 0);
}
