/*
 * Tests the redaction service in three stages: deciding which lines and boxes matter, covering
 * boxes in a picture, and writing the covered copy to disk. Boxes are fractions of the picture
 * with the origin at the top left, and the tests choose sizes that turn them into easily traced
 * pixel ranges. Noise and checkerboard sources make leftover or mixed pixels visible. Detection
 * runs once with scripted detectors for order and failures, and once with the standard ones on a
 * drawn screenshot. The export tests read the files back and check the error, the metadata and the
 * output folder.
 */
#include "Features/Enhancement/Privacy/PrivacyRedactionService.h"

#include "Core/Services/MarkupFont.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Conversion/QRCode/QRCodeHardSet.h"
#include "Core/Services/PhotoFaceDetector.h"
#include "PrivacyTestImages.h"
#include "Support/DrawnFace.h"
#include "Support/TreeDigest.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The fixed seed makes each run draw the same pixels, so a failure can be repeated. Random
// neighbours also make it very unlikely that two mosaic blocks share an average by chance.
QImage noise(int width, int height, quint32 seed = 7)
{
    QRandomGenerator random(seed);
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, random.generate() | 0xFF000000u);
    return image;
}

// The harshest pattern for a blur: neighbours alternate between 0 and 255 while every larger area
// averages about 128.
QImage checkerboard(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, (x + y) % 2 ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return image;
}

// Each box gets a fresh id and is confirmed unless a test says otherwise.
RedactionCandidate redactionBox(double x, double y, double w, double h, bool confirmed = true)
{
    return {QUuid::createUuid(), QRectF(x, y, w, h), RedactionKind::manual, confirmed};
}

} // namespace

TEST(PrivacyRedactionPattern, FindsTheSensitiveLinesOnly)
{
    // Harmless rows hold short digit runs or a version number, and the digits of "room 23 floor 5"
    // must not be joined across words. On the other side a bare "a@b" or a currency sign with an
    // amount is enough. Full-width digits, also mixed with ASCII ones, have to match like plain
    // digits.
    const struct {
        const char* line;
        bool sensitive;
    } cases[] = {
        {"手机：13812345678", true},
        {"call 99913812345678999 now", true}, // no word boundary around a mobile number
        {"身份证 11010519491231002X", true},
        {"id 11010519491231002x", true},
        {"mail a@b", true},
        {"Contact: first.last+tag@example.co", true},
        {"金额 ¥ 12.50", true},
        {"总计 ￥30", true},
        {"price $5", true},
        {"卡号 6222021234567890123", true},
        {"card 6222 0212 3456 7890", true},                    // digits in groups are one number
        {"卡号 ６２２２０２１２３４５６７８９０１２３", true}, // full-width digits are digits
        {"1３８１２３４５６７８", true},
        {"code 4321", false},
        {"room 23 floor 5", false},
        {"版本 2.4.1", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivacyRedactionService::isSensitive(QString::fromUtf8(c.line)), c.sensitive) << c.line;
}

TEST(PrivacyRedactionBoxes, PixelRectsAreWidenedToWholePixelsAndCutToThePicture)
{
    const QSize size(100, 50);
    // Edges are rounded outward so that a partly touched pixel is covered: 10.5 to 60.5 becomes 10
    // up to 61, a width of 51. Then the result is cut to 100 × 50, so a box from 90 to 210 keeps
    // 10 columns. Boxes outside the picture or without area must give exactly a default QRect,
    // because QRect equality would tell a zero-width rectangle at another place apart.
    const struct {
        QRectF box;
        QRect pixels;
    } cases[] = {
        {{0, 0, 0.01, 0.01}, {0, 0, 1, 1}},
        {{0.105, 0.21, 0.5, 0.1}, {10, 10, 51, 6}}, // 10.5…60.5, 10.5…15.5
        {{0.9, 0.9, 1.2, 1.2}, {90, 45, 10, 5}},
        {{-0.1, -0.2, 0.2, 0.4}, {0, 0, 10, 10}},
        {{0, 0, 1.2, 1.2}, {0, 0, 100, 50}},
        {{1.2, 0.1, 0.1, 0.1}, {}},
        {{0.5, 0.5, 0, 0.1}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrivacyRedactionService::pixelRect(c.box, size), c.pixels) << c.box.x() << "," << c.box.width();
}

TEST(PrivacyRedactionRender, BlurIsSmoothAndOpaqueToItsEdge)
{
    const QImage source = checkerboard(120, 80);
    const QImage covered =
        PrivacyRedactionService::render(source, {redactionBox(0.25, 0.25, 0.5, 0.5)}, RedactionStyle::blur)
            .convertToFormat(QImage::Format_ARGB32);
    // The box in pixels: 0.25 × 120 = 30, 0.25 × 80 = 20, and half of each side gives 60 × 40.
    const QRect area(30, 20, 60, 40);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 120; ++x) {
            const QRgb pixel = covered.pixel(x, y);
            if (!area.contains(x, y)) {
                EXPECT_EQ(pixel, source.pixel(x, y)) << x << "," << y;
                continue;
            }
            // Edge pixels included: fully opaque, and grey, never the black or white underneath;
            // neighbours differ by little, where the squares alternated between 0 and 255.
            ASSERT_EQ(qAlpha(pixel), 255) << x << "," << y;
            ASSERT_NEAR(qGray(pixel), 128, 40) << x << "," << y;
            if (area.contains(x + 1, y)) {
                ASSERT_LE(std::abs(qGray(pixel) - qGray(covered.pixel(x + 1, y))), 8) << x << "," << y;
            }
        }
}

TEST(PrivacyRedactionRender, MosaicBlocksAreFlatAndFourteenPixelsWide)
{
    const QImage source = noise(140, 70);
    // 70 × 42 pixels: 5 × 3 blocks of 14.
    const QImage covered =
        PrivacyRedactionService::render(source, {redactionBox(0.1, 0.2, 0.5, 0.6)}, RedactionStyle::mosaic)
            .convertToFormat(QImage::Format_RGB32);
    for (int by = 0; by < 3; ++by)
        for (int bx = 0; bx < 5; ++bx) {
            // Blocks are counted from the box's own corner at (14, 14), not from the picture's
            // corner. The first pixel of each block stands for the other 195.
            const QRgb first = covered.pixel(14 + bx * 14, 14 + by * 14);
            for (int y = 0; y < 14; ++y)
                for (int x = 0; x < 14; ++x)
                    ASSERT_EQ(covered.pixel(14 + bx * 14 + x, 14 + by * 14 + y), first) << bx << "," << by;
        }
    // Different averages in neighbouring blocks show that the box was not simply filled with one
    // colour.
    EXPECT_NE(covered.pixel(14, 14), covered.pixel(28, 14));
    EXPECT_EQ(covered.pixel(13, 14), source.pixel(13, 14));
    // A box narrower than a block is one block across.
    const QImage narrow =
        PrivacyRedactionService::render(source, {redactionBox(0.5, 0.5, 0.05, 0.1)}, RedactionStyle::mosaic)
            .convertToFormat(QImage::Format_RGB32);
    // The box is 7 × 7 pixels at (70, 35), half a block each way. Comparing its second row with
    // its first pixel checks that it is flat in both directions.
    for (int x = 70; x < 77; ++x)
        EXPECT_EQ(narrow.pixel(x, 36), narrow.pixel(70, 35));
}

TEST(PrivacyRedactionRender, OverlapsAreCoveredFromTheSourceAndBarsTakeWholeEdgePixels)
{
    const QImage source = noise(200, 100);
    // In pixels this box covers 20 to 100 by 10 to 70 and the second 60 to 140 by 30 to 90, so
    // they share 60 to 100 by 30 to 70.
    const RedactionCandidate first = redactionBox(0.1, 0.1, 0.4, 0.6);
    const RedactionCandidate second = redactionBox(0.3, 0.3, 0.4, 0.6);
    for (const RedactionStyle style : {RedactionStyle::mosaic, RedactionStyle::blur}) {
        const QImage both =
            PrivacyRedactionService::render(source, {first, second}, style).convertToFormat(QImage::Format_RGB32);
        const QImage alone =
            PrivacyRedactionService::render(source, {second}, style).convertToFormat(QImage::Format_RGB32);
        // Where both boxes lie, the later one must look as if it were alone. If it took its
        // colours from the picture already covered by the first box, averages near the overlap
        // would mix in covered pixels and differ.
        for (int y = 30; y < 70; ++y)
            for (int x = 60; x < 100; ++x)
                ASSERT_EQ(both.pixel(x, y), alone.pixel(x, y)) << RedactionStyles::rawValue(style).toStdString();
    }
    const QImage bar =
        PrivacyRedactionService::render(source, {redactionBox(0.1025, 0.105, 0.5, 0.3)}, RedactionStyle::blackBar)
            .convertToFormat(QImage::Format_RGB32);
    // 20.5…120.5 across and 10.5…40.5 down: pixels 20…120 and 10…40 are black, their neighbours untouched.
    EXPECT_EQ(bar.pixel(20, 10), qRgb(0, 0, 0));
    EXPECT_EQ(bar.pixel(120, 40), qRgb(0, 0, 0));
    EXPECT_EQ(bar.pixel(19, 20), source.pixel(19, 20));
    EXPECT_EQ(bar.pixel(121, 20), source.pixel(121, 20));
    EXPECT_EQ(bar.pixel(50, 41), source.pixel(50, 41));
}

TEST(PrivacyRedactionRender, PreviewShowsTheFullSizeCoveringScaledDown)
{
    // Noise has detail that is lost in the half-size display picture, so blocks averaged from the
    // display could differ from the export. The full picture is passed along for that reason.
    const QImage full = noise(280, 140);
    const QImage display = full.scaled(140, 70, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QList<RedactionCandidate> boxes{redactionBox(0.1, 0.2, 0.5, 0.6)};
    // In the full picture the box runs from 28 to 168 by 28 to 112, which is 14 to 84 by 14 to 56
    // in the preview. Sampling 3 pixels into a block of 7 and 6 into a block of 14 keeps clear of
    // scaled block edges; for x = 14 that reads columns 17 and 34.
    const QImage preview = PrivacyRedactionService::renderPreview(display, full, boxes, RedactionStyle::mosaic)
                               .convertToFormat(QImage::Format_RGB32);
    const QImage exported =
        PrivacyRedactionService::render(full, boxes, RedactionStyle::mosaic).convertToFormat(QImage::Format_RGB32);
    // Blocks of 14 picture pixels show 7 wide at half size, in the export's colours.
    for (int y = 14; y < 56; y += 7)
        for (int x = 14; x < 84; x += 7)
            EXPECT_EQ(preview.pixel(x + 3, y + 3), exported.pixel(2 * x + 6, 2 * y + 6)) << x << "," << y;
    // Without boxes the display picture comes back unchanged, format included, as QImage equality
    // checks that too.
    EXPECT_EQ(PrivacyRedactionService::renderPreview(display, full, {}, RedactionStyle::blur), display);
}

TEST(PrivacyRedactionDetect, KindsComeInTheirOrderAndMissingLanguageDataStillFindsTheRest)
{
    RedactionDetectors detectors;
    detectors.codes = [](const QImage&) { return QList<QRectF>{{0.7, 0.7, 0.2, 0.2}}; };
    detectors.faces = [](const QImage&) { return QList<QRectF>{{0.1, 0.1, 0.2, 0.2}, {0.5, 0.1, 0.2, 0.2}}; };
    // Only the line with the phone number should become a box; "Hello" is recognised but dropped.
    // That makes 1 text, 2 faces and 1 code.
    detectors.textLines = [](const QImage&) {
        return QList<RecognizedTextLine>{{QStringLiteral("Hello"), {0, 0.9, 0.3, 0.05}, 0.9},
                                         {QStringLiteral("Tel 13812345678"), {0, 0.8, 0.5, 0.05}, 0.9}};
    };
    const QImage picture = noise(40, 40);
    const RedactionDetection found = PrivacyRedactionService::detect(picture, detectors);
    ASSERT_EQ(found.candidates.size(), 4);
    EXPECT_TRUE(found.textSearched);
    EXPECT_EQ(found.candidates[0].kind, RedactionKind::text);
    EXPECT_EQ(found.candidates[0].rect, QRectF(0, 0.8, 0.5, 0.05)); // the whole line, top-left based
    EXPECT_EQ(found.candidates[1].kind, RedactionKind::face);
    EXPECT_EQ(found.candidates[3].kind, RedactionKind::qrCode);
    for (const RedactionCandidate& c : found.candidates)
        EXPECT_FALSE(c.isConfirmed);
    EXPECT_NE(found.candidates[1].id, found.candidates[2].id);

    // Missing language data is not an error of the detection: the 2 faces and the code remain, and
    // textSearched tells the caller that text was not looked at.
    detectors.textLines = [](const QImage&) -> QList<RecognizedTextLine> {
        throw TextRecognitionUnavailable("no data");
    };
    const RedactionDetection withoutText = PrivacyRedactionService::detect(picture, detectors);
    EXPECT_FALSE(withoutText.textSearched);
    EXPECT_EQ(withoutText.candidates.size(), 3);

    // A recognition that ran and failed is passed on to the caller, since an incomplete list would
    // look like a picture without sensitive text.
    detectors.textLines = [](const QImage&) -> QList<RecognizedTextLine> { throw TextRecognitionFailed("broken"); };
    EXPECT_THROW(PrivacyRedactionService::detect(picture, detectors), TextRecognitionFailed);
}

// A screenshot with a phone, an e-mail, an ID and a card line, a harmless line, a QR code and a
// face: the standard detectors find the four lines, the face and the code, in that order.
TEST(PrivacyRedactionDetect, FindsLinesAFaceAndACodeOnAGeneratedScreenshot)
{
    if (!QFile::exists(OpenCvPhotoFaceDetector::defaultCascadePath()))
        GTEST_SKIP() << "the face cascade of opencv-data is not installed";
    QImage shot(900, 1200, QImage::Format_RGB32);
    shot.fill(Qt::white);
    // The picture is prepared for text drawing before a painter is opened on it.
    MarkupFont::makeDrawable(shot);
    {
        // The inner scope ends the painter before the picture is handed to the detectors.
        QPainter painter(&shot);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setPen(Qt::black);
        const QStringList lines{QStringLiteral("Phone 13812345678"), QStringLiteral("Weather is fine today"),
                                QStringLiteral("Mail zhang.wei@example.com"), QStringLiteral("ID 110105194912310021"),
                                QStringLiteral("Card 6222021234567890123")};
        for (int i = 0; i < lines.size(); ++i)
            MarkupFont::drawLines(painter, lines[i], QPointF(40, 40 + i * 70), 34);
        painter.drawImage(QPointF(40, 480), drawnFace(360, 0.6));
        painter.drawImage(QPointF(500, 520), QRCodeHardSet::codePicture("https://example.com/secret", 8, 0, 255));
    }
    const RedactionDetection found = PrivacyRedactionService::detect(shot, RedactionDetectors::standard());
    ASSERT_TRUE(found.textSearched);
    QList<RedactionKind> kinds;
    for (const RedactionCandidate& c : found.candidates)
        kinds << c.kind;
    using K = RedactionKind;
    // Four of the five lines are sensitive. The list order is text, face, code, and the checks by
    // index below depend on it.
    EXPECT_EQ(kinds, (QList<K>{K::text, K::text, K::text, K::text, K::face, K::qrCode}));
    // The check above does not stop the test, so this return keeps the indexes below within the
    // list.
    if (kinds.size() != 6)
        return;
    // Each text box covers its line: line i's middle is at 40 + 70 i + about 20 pixels.
    const int lineOf[] = {0, 2, 3, 4};
    for (int i = 0; i < 4; ++i) {
        const QRectF r = found.candidates[i].rect;
        EXPECT_NEAR((r.center().y() * 1200 - 60) / 70, lineOf[i], 0.3) << i;
        EXPECT_LT(r.left() * 900, 60) << i;
    }
    const QRectF face = found.candidates[4].rect;
    // Only the centre must fall in the drawn square, because a face detector is free to frame the
    // face more tightly or more loosely.
    EXPECT_TRUE(QRectF(40.0 / 900, 480.0 / 1200, 360.0 / 900, 360.0 / 1200).contains(face.center()));
    const QRectF code = found.candidates[5].rect;
    // The code was drawn at (500, 520), so its box may start up to 5 pixels further left and must
    // begin near its top.
    EXPECT_GT(code.left() * 900, 495);
    EXPECT_LT(code.top() * 1200, 560);
}

// Sends exports to "out" inside a temporary folder, apart from the inputs, so that written() lists
// outputs only, hidden drafts included.
class PrivacyRedactionExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString outputs() const { return dir.filePath(QStringLiteral("out")); }
    PrivacyRedactionService service() const { return PrivacyRedactionService(FileExportService(outputs())); }
    QStringList written() const { return QDir(outputs()).entryList(QDir::Files | QDir::Hidden); }
};

TEST_F(PrivacyRedactionExportTest, WritesAnUprightCopyWithoutMetadataAndLeavesTheInput)
{
    const QString input = dir.filePath(QStringLiteral("photo.jpg"));
    PrivacyTestImages::writeTaggedJpeg(input, PrivacyTestImages::halves(120, 80), 6);
    // The digest is taken before the exports and compared after both, so a change to the input by
    // either one would show.
    const QByteArray before = fileDigest(input);
    // The fractions refer to the upright picture of 80 × 120: the confirmed box covers the
    // top-left 40 × 60 pixels, the unconfirmed one the bottom-right. Applied before the turn, they
    // would black out another quarter.
    const QList<RedactionCandidate> boxes{redactionBox(0, 0, 0.5, 0.5, true), redactionBox(0.5, 0.5, 0.5, 0.5, false)};
    const QString first = service().exportFile(input, boxes, RedactionStyle::blackBar);
    const QString second = service().exportFile(input, boxes, RedactionStyle::blackBar);
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(QStringLiteral("redacted-")));
    EXPECT_EQ(fileDigest(input), before);

    const QImage out(first);
    ASSERT_EQ(out.size(), QSize(80, 120));
    // Black is tested as below 20 because JPEG compression may shift it slightly.
    EXPECT_LT(qGray(out.pixel(10, 10)), 20);  // the confirmed box, upright
    EXPECT_GT(qGray(out.pixel(70, 110)), 30); // the unconfirmed one stays bare
    const PrivacyTestImages::StoredMetadata tags = PrivacyTestImages::readBack(first);
    EXPECT_FALSE(tags.hasGps || tags.hasDate || tags.hasThumbnail || tags.hasXmp);
    EXPECT_EQ(tags.orientation, 0);
}

TEST_F(PrivacyRedactionExportTest, RefusesNoConfirmedBoxAndUnreadableInputWritingNothing)
{
    const QString missing = dir.filePath(QStringLiteral("missing.jpg"));
    try {
        // The file does not exist either, so the NoInput result shows that the boxes are checked
        // before the file is opened. Otherwise the error would be about an unreadable file.
        service().exportFile(missing, {redactionBox(0, 0, 1, 1, false)}, RedactionStyle::mosaic);
        FAIL() << "no error";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e.errorCase(), ProcessingError::Case::NoInput);
    }
    const QString truncated = dir.filePath(QStringLiteral("cut.png"));
    QByteArray bytes;
    {
        // The scope closes the buffer before its bytes are used below.
        QImage image = noise(50, 50);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    QFile f(truncated);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // A PNG signature and header take 8 + 25 = 33 bytes, so after 40 the size can still be read
    // but the pixels are missing. The failure thus comes from decoding and not from an unknown
    // format.
    f.write(bytes.left(40));
    f.close();
    try {
        service().exportFile(truncated, {redactionBox(0, 0, 1, 1)}, RedactionStyle::mosaic);
        FAIL() << "no error";
    } catch (const ProcessingError& e) {
        EXPECT_EQ(e.errorCase(), ProcessingError::Case::UnreadableFile);
        EXPECT_EQ(e.filePath(), truncated);
    }
    // Covers both refusals above, since they share the output folder.
    EXPECT_TRUE(written().isEmpty());
}
