/*
 * Runs the background removal service on picture files written into a temporary folder and reads
 * the results back from disk. A fake mask model supplies a drawn mask, so size, alpha, colour and
 * errors can be checked exactly; one test uses the shipped model on composed scenes instead.
 * Successful runs must give an upright PNG with alpha and leave the input unchanged. Failed runs
 * must throw a ProcessingError of the expected kind and leave the output folder without a new
 * file.
 */
#include "Features/Enhancement/Background/BackgroundRemovalService.h"

#include "../../../Core/Services/ImageTestFiles.h"
#include "Core/Services/ProcessingError.h"
#include "Support/FakeSubjectMaskModel.h"
#include "Support/FileSizeLimit.h"
#include "Support/RealSubjectComposites.h"
#include "Support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A fixture whose opaque part is a disc with a soft rim: alpha 0 outside, 255 inside, between on the rim.
QImage discFixture(int width, int height)
{
    QImage fixture(width, height, QImage::Format_ARGB32);
    fixture.fill(Qt::transparent);
    QPainter painter(&fixture);
    // The radius is 35% of the shorter side and the inner 80% of it is solid. For 200 × 300 that
    // is 70 pixels around (100, 150): opaque to 56, then fading to nothing at 70.
    QRadialGradient rim(QPointF(width / 2.0, height / 2.0), std::min(width, height) * 0.35);
    rim.setColorAt(0, Qt::black);
    rim.setColorAt(0.8, Qt::black);
    rim.setColorAt(1, Qt::transparent);
    painter.setPen(Qt::NoPen);
    painter.setBrush(rim);
    // The gradient keeps its last colour beyond the radius, so filling the whole rectangle leaves
    // the area outside the disc transparent.
    painter.drawRect(fixture.rect());
    return fixture;
}

// Inputs lie at the top of the temporary folder and results in "out", so a listing of the outputs
// does not count the inputs.
class BackgroundRemovalServiceTest : public ::testing::Test {
protected:
    QString input(const QString& name) const { return m_dir.filePath(name); }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Hidden files are listed too, so a leftover under a dot name would be noticed. A folder that
    // does not exist lists as empty, so the tests need not create it.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    // The null image stands for a photo in which no subject is found.
    BackgroundRemovalService service(const QImage& fixture) const
    {
        return BackgroundRemovalService(FileExportService(outputFolder()),
                                        std::make_shared<FakeSubjectMaskModel>(fixture));
    }
    QTemporaryDir m_dir;
};

TEST_F(BackgroundRemovalServiceTest, TurnedPhotoGivesAnUprightPngWithSoftAlphaAndEveryRunANewFile)
{
    // Stored 300 × 200, shown turned a quarter (orientation 6): the cut-out is 200 × 300.
    const QString photo = input(QStringLiteral("turned.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeOrientedJpeg(photo, ImageTestFiles::markedImage(300, 200), 6));
    // A digest of the content, compared after both runs, shows a change that size or name would
    // not.
    const QByteArray before = fileDigest(photo);
    // The mask has the upright size, not the stored one, because it is the turned picture that
    // gets cut out.
    const BackgroundRemovalService removal = service(discFixture(200, 300));

    const QString first = removal.removeBackground(photo);
    // The same input again: the second run must pick a new name and not overwrite the first file.
    const QString second = removal.removeBackground(photo);
    EXPECT_NE(first, second);
    EXPECT_EQ(outputs().size(), 2);
    EXPECT_TRUE(QFileInfo(first).fileName().startsWith(u"background-removed-"));
    EXPECT_TRUE(first.endsWith(u".png"));
    EXPECT_EQ(fileDigest(photo), before) << "the input is never changed";

    const QImage cutout(first);
    ASSERT_EQ(cutout.size(), QSize(200, 300));
    EXPECT_TRUE(cutout.hasAlphaChannel());
    EXPECT_EQ(qAlpha(cutout.pixel(2, 2)), 0);
    // Stricter than alpha 0: the colour must be zero as well, so nothing of the removed background
    // can be recovered from the file.
    EXPECT_EQ(cutout.pixel(2, 2), 0u) << "nothing but transparent black where nothing shows";
    EXPECT_EQ(qAlpha(cutout.pixel(100, 150)), 255);
    EXPECT_TRUE(ImageTestFiles::isFill(cutout.pixel(100, 150))) << "the photo's colour stays where the subject is";
    bool between = false;
    // Walks from the centre to the right edge and stops at the first partly transparent pixel.
    // With the mask above, these lie about 56 to 70 pixels out, near x = 156 to 170.
    for (int x = 100; x < 200 && !between; ++x)
        between = qAlpha(cutout.pixel(x, 150)) > 0 && qAlpha(cutout.pixel(x, 150)) < 255;
    EXPECT_TRUE(between) << "the soft edge keeps intermediate alpha";
}

TEST_F(BackgroundRemovalServiceTest, NoSubjectFailsWithoutAFile)
{
    const QString photo = input(QStringLiteral("wall.png"));
    ASSERT_TRUE(ImageTestFiles::markedImage(120, 80).save(photo));
    // EXPECT_THROW checks only the type. The inner catch looks at the error case first and then
    // rethrows, so that the macro still sees the exception.
    EXPECT_THROW(
        try { service(QImage()).removeBackground(photo); } catch (const ProcessingError& e) {
            EXPECT_EQ(e.errorCase(), ProcessingError::Case::ForegroundExtractionFailed);
            throw;
        },
        ProcessingError);
    EXPECT_TRUE(outputs().isEmpty());
}

// With the shipped model on real photos: a cut-out it cannot trust (a plant over a landscape,
// once written with the sky and mountain kept) fails as "no subject" and leaves no file; one it
// can is written with the subject's alpha.
TEST_F(BackgroundRemovalServiceTest, ShippedModelWritesOnlyCutoutsItCanTrust)
{
    const QList<SubjectScene> scenes = RealSubjectComposites::scenes();
    // Fatal, because the loop below indexes the list; the message tells what to install when
    // scenes are missing.
    ASSERT_EQ(scenes.size(), 12) << "the packages with the subjects and photos are missing";
    const BackgroundRemovalService removal(FileExportService(outputFolder()), SubjectMaskModel::standard());
    for (const int row : {0, 2}) { // the plant, then the sign, over the mountain landscape
        const SubjectScene& scene = scenes[row];
        SCOPED_TRACE(scene.name.toStdString());
        const QString photo = input(QStringLiteral("scene-%1.png").arg(row));
        ASSERT_TRUE(scene.picture.save(photo));
        // Both scenes write to the same folder, so the check compares with the count before this
        // run and not with zero.
        const int before = int(outputs().size());
        if (row == 0) {
            try {
                removal.removeBackground(photo);
                // Reached only if removeBackground() returned; the expected way out is the
                // exception.
                ADD_FAILURE() << "a wrong cut-out was written";
            } catch (const ProcessingError& e) {
                EXPECT_EQ(e.errorCase(), ProcessingError::Case::ForegroundExtractionFailed);
            }
            EXPECT_EQ(outputs().size(), before);
            continue;
        }
        const QImage cutout = QImage(removal.removeBackground(photo)).convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(cutout.size(), scene.picture.size());
        QImage alpha = cutout.convertToFormat(QImage::Format_Alpha8);
        // Relabels the alpha bytes as grey without converting them, so alpha 255 becomes white and
        // the result can be compared with the scene's true mask.
        alpha.reinterpretAsFormat(QImage::Format_Grayscale8);
        // Overlap divided by union: 1 would be a perfect match, and 0.85 leaves room for
        // differences along the edge.
        EXPECT_GE(maskIoU(alpha, scene.truth), 0.85);
    }
}

// Four ways to be unreadable: text under a picture's name, a JPEG cut short, a PNG that is only a
// header, and a path with no file.
TEST_F(BackgroundRemovalServiceTest, UnreadableInputsAreRefusedNamingTheFile)
{
    const QString text = input(QStringLiteral("notes.jpg"));
    ASSERT_TRUE(ImageTestFiles::writeText(text, "not a picture at all"));
    const QString truncated = input(QStringLiteral("cut.jpg"));
    ASSERT_TRUE(ImageTestFiles::noisyImage(400, 300).save(truncated, "JPEG", 90));
    // Keeps the first third, so the file still begins as a JPEG but its picture data breaks off.
    ASSERT_TRUE(ImageTestFiles::truncateFile(truncated, QFileInfo(truncated).size() / 3));
    const QString huge = input(QStringLiteral("huge.png"));
    // Declares 1.6 billion pixels, about 6.4 GB at four bytes each, in a tiny file. The refusal
    // has to come without such a picture being built.
    ASSERT_TRUE(ImageTestFiles::writePngHeaderOnly(huge, 40000, 40000));
    const QString missing = input(QStringLiteral("gone.jpg"));

    for (const QString& path : {text, truncated, huge, missing}) {
        try {
            // The mask does contain a subject, so the failure can only come from reading the
            // input.
            service(discFixture(10, 10)).removeBackground(path);
            ADD_FAILURE() << qPrintable(path) << " was read";
        } catch (const ProcessingError& e) {
            // Compares the whole error, path included, and not just its case.
            EXPECT_EQ(e, ProcessingError::unreadableFile(path)) << qPrintable(path);
        }
    }
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(BackgroundRemovalServiceTest, UnusualPicturesGiveUprightCutouts)
{
    // Read by content, whatever the name says; grey, 16-bit, half transparent, CMYK and tiny pictures.
    struct Case {
        // Each case names its file, writes it and gives the size expected of the upright cut-out;
        // write returns false on failure, which stops the test at that case.
        QString name;
        std::function<bool(const QString&)> write;
        QSize size;
    };
    QImage grey = ImageTestFiles::noisyImage(64, 48).convertToFormat(QImage::Format_Grayscale8);
    QImage deep = ImageTestFiles::noisyImage(64, 48).convertToFormat(QImage::Format_RGBA64);
    QImage half(64, 48, QImage::Format_ARGB32);
    half.fill(QColor(20, 40, 220, 128));
    // Orientations 2 to 4 mirror or turn by a half and keep 64 × 48, while 5, 7 and 8 give 48 ×
    // 64; 6 has its own test above. The 1 × 1 and 1 × 8000 pictures cover extreme shapes. Images
    // made outside are captured by value, so each writer has its own.
    QList<Case> cases{
        {QStringLiteral("png-named.jpg"),
         [](const QString& p) { return ImageTestFiles::markedImage(64, 48).save(p, "PNG"); },
         {64, 48}},
        {QStringLiteral("grey.png"), [grey](const QString& p) { return grey.save(p); }, {64, 48}},
        {QStringLiteral("deep.png"), [deep](const QString& p) { return deep.save(p); }, {64, 48}},
        {QStringLiteral("half.png"), [half](const QString& p) { return half.save(p); }, {64, 48}},
        {QStringLiteral("cmyk.jpg"),
         [](const QString& p) { return ImageTestFiles::writeCmykJpeg(p, ImageTestFiles::markedImage(64, 48)); },
         {64, 48}},
        // Every stored orientation: the four that turn a quarter swap the sides.
        {QStringLiteral("o2.jpg"),
         [](const QString& p) { return ImageTestFiles::writeOrientedJpeg(p, ImageTestFiles::markedImage(64, 48), 2); },
         {64, 48}},
        {QStringLiteral("o3.jpg"),
         [](const QString& p) { return ImageTestFiles::writeOrientedJpeg(p, ImageTestFiles::markedImage(64, 48), 3); },
         {64, 48}},
        {QStringLiteral("o4.jpg"),
         [](const QString& p) { return ImageTestFiles::writeOrientedJpeg(p, ImageTestFiles::markedImage(64, 48), 4); },
         {64, 48}},
        {QStringLiteral("o5.jpg"),
         [](const QString& p) { return ImageTestFiles::writeOrientedJpeg(p, ImageTestFiles::markedImage(64, 48), 5); },
         {48, 64}},
        {QStringLiteral("o7.jpg"),
         [](const QString& p) { return ImageTestFiles::writeOrientedJpeg(p, ImageTestFiles::markedImage(64, 48), 7); },
         {48, 64}},
        {QStringLiteral("o8.jpg"),
         [](const QString& p) { return ImageTestFiles::writeOrientedJpeg(p, ImageTestFiles::markedImage(64, 48), 8); },
         {48, 64}},
        {QStringLiteral("one.png"), [](const QString& p) { return ImageTestFiles::markedImage(1, 1).save(p); }, {1, 1}},
        {QStringLiteral("thin.png"),
         [](const QString& p) { return ImageTestFiles::markedImage(1, 8000).save(p); },
         {1, 8000}},
    };
    // Added only where an encoder is present, since the test has to write the file itself. The
    // .jpg name again contradicts the content.
    if (ImageTestFiles::canEncodeHeic())
        cases.append({QStringLiteral("heic-named.jpg"),
                      [](const QString& p) {
                          return ImageTestFiles::writeHeic(p, ImageTestFiles::markedImage(64, 48),
                                                           heif_orientation_normal);
                      },
                      {64, 48}});
    // Opaque everywhere, so the mask removes nothing and the alpha in the result is that of the
    // source: 128 for half.png and 255 for the others, give or take 1 for rounding.
    QImage everything(8, 8, QImage::Format_ARGB32);
    everything.fill(Qt::black);
    for (const Case& c : cases) {
        const QString path = input(c.name);
        ASSERT_TRUE(c.write(path)) << qPrintable(c.name);
        const QImage cutout(service(everything).removeBackground(path));
        EXPECT_EQ(cutout.size(), c.size) << qPrintable(c.name);
        EXPECT_TRUE(cutout.hasAlphaChannel()) << qPrintable(c.name);
        // A source's own transparency stays: half opaque stays half opaque under a full mask.
        EXPECT_NEAR(qAlpha(cutout.pixel(0, 0)), c.name == u"half.png" ? 128 : 255, 1) << qPrintable(c.name);
    }
}

TEST_F(BackgroundRemovalServiceTest, FullDiskLeavesNoPartialFile)
{
    const QString photo = input(QStringLiteral("noisy.png"));
    // Noise compresses badly, which the test needs. The solid disc alone has a radius of 112
    // pixels, some 39,000 pixels of noise, so the PNG cannot fit into the 20,000 bytes allowed
    // below.
    ASSERT_TRUE(ImageTestFiles::noisyImage(600, 400).save(photo));
    const BackgroundRemovalService removal = service(discFixture(600, 400));
    // The photo is saved before the limit applies, so only the cut-out hits it. The outcome comes
    // back as a number: 0 for the expected write error, 1 if the run succeeded, 2 for another
    // ProcessingError.
    const int code = runWithFileSizeLimit(20'000, [&] {
        try {
            removal.removeBackground(photo);
            return 1;
        } catch (const ProcessingError& e) {
            return e.errorCase() == ProcessingError::Case::UnableToWrite ? 0 : 2;
        }
    });
    EXPECT_EQ(code, 0);
    // The write fails partway, so an empty folder means that the part already written was removed,
    // hidden files included.
    EXPECT_TRUE(outputs().isEmpty());
}

} // namespace
