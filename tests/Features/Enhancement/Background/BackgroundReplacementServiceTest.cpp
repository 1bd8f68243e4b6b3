/*
 * Lays cut-out pictures over a solid colour, a gradient or a photo and checks the JPEG that comes
 * out. A test draws its own cut-out into a temporary folder, runs a fresh service over it and
 * reads the written file back, so the pixel checks include what compression did. Expected colours
 * follow from the canvas geometry. An unreadable cut-out must raise an error that carries its path
 * and leave no output behind. The last test ties the background styles to their stored texts.
 */
#include "Features/Enhancement/Background/BackgroundReplacementService.h"

#include "Core/Services/ProcessingError.h"
#include "Features/Enhancement/Background/BackgroundStyle.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Colours match within what a JPEG at quality 94 keeps.
void expectColour(QRgb actual, const QColor& expected, const char* where, int tolerance = 6)
{
    EXPECT_NEAR(qRed(actual), expected.red(), tolerance) << where;
    EXPECT_NEAR(qGreen(actual), expected.green(), tolerance) << where;
    EXPECT_NEAR(qBlue(actual), expected.blue(), tolerance) << where;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    return QColor::fromRgbF(float(a.redF() + (b.redF() - a.redF()) * t),
                            float(a.greenF() + (b.greenF() - a.greenF()) * t),
                            float(a.blueF() + (b.blueF() - a.blueF()) * t));
}

class BackgroundReplacementServiceTest : public ::testing::Test {
protected:
    // A cut-out: transparent, with an opaque black square in the middle.
    QString cutout(int width, int height)
    {
        QImage image(width, height, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // On 1200 × 800 the square covers columns 580 to 619 and rows 380 to 419, so (600, 400) is
        // inside and the corners stay clear. The painter is a temporary that ends with this
        // statement, before the image is saved.
        QPainter(&image).fillRect(width / 2 - 20, height / 2 - 20, 40, 40, Qt::black);
        const QString path = m_dir.filePath(QStringLiteral("cutout-%1x%2.png").arg(width).arg(height));
        image.save(path);
        return path;
    }
    // ASSERT needs a function returning void, so the name checks here are EXPECT, and the caller
    // carries on with the picture even when they fail.
    QImage compose(const QString& foreground, const BackgroundReplacement& background)
    {
        const QString out =
            BackgroundReplacementService(FileExportService(outputFolder())).compose(foreground, background);
        EXPECT_TRUE(QFileInfo(out).fileName().startsWith(u"background-replaced-"));
        EXPECT_TRUE(out.endsWith(u".jpg"));
        return QImage(out);
    }
    QString outputFolder() const { return m_dir.filePath(QStringLiteral("out")); }
    // Hidden files count too, so a leftover with a leading dot would be noticed. A folder that
    // does not exist gives an empty list.
    QStringList outputs() const { return QDir(outputFolder()).entryList(QDir::Files | QDir::Hidden); }
    QTemporaryDir m_dir;
};

TEST_F(BackgroundReplacementServiceTest, WhiteFillsWhereTheCutoutIsClear)
{
    const QImage result = compose(cutout(1200, 800), BackgroundStyles::replacementModel(BackgroundStyle::White));
    ASSERT_EQ(result.size(), QSize(1200, 800));
    EXPECT_FALSE(result.hasAlphaChannel());
    expectColour(result.pixel(0, 0), Qt::white, "corner");
    expectColour(result.pixel(1199, 799), Qt::white, "far corner");
    expectColour(result.pixel(600, 400), Qt::black, "the cut-out");
}

TEST_F(BackgroundReplacementServiceTest, GradientRunsCornerToCorner)
{
    const QColor from = BackgroundStyles::gradientStart();
    const QColor to = BackgroundStyles::gradientEnd();
    const QImage result = compose(cutout(1000, 500), BackgroundReplacement::gradient(from, to));
    ASSERT_EQ(result.size(), QSize(1000, 500));
    expectColour(result.pixel(0, 0), from, "top left");
    expectColour(result.pixel(999, 499), to, "bottom right");
    // The other two corners project onto the diagonal at 0.8 and 0.2 of its length.
    expectColour(result.pixel(999, 0), mix(from, to, 0.8), "top right");
    // The share is the dot product with the diagonal over its squared length: 500 × 500 / (1000² +
    // 500²) = 0.2 here, and 1000 × 1000 / 1,250,000 = 0.8 for the top right.
    expectColour(result.pixel(0, 499), mix(from, to, 0.2), "bottom left");
}

TEST_F(BackgroundReplacementServiceTest, PhotoFillsTheCanvasCentredAndMissingPhotoIsWhite)
{
    // Four bands of 100 rows; drawn 1200 × 1200 at (0, -200), each band is 300 rows tall.
    QImage photo(400, 400, QImage::Format_RGB32);
    const QList<QColor> bands{Qt::red, Qt::green, Qt::blue, Qt::yellow};
    for (int i = 0; i < 4; ++i)
        QPainter(&photo).fillRect(0, i * 100, 400, 100, bands[i]);
    const QString photoPath = m_dir.filePath(QStringLiteral("photo.jpg"));
    ASSERT_TRUE(photo.save(photoPath, "JPEG", 100));
    const QString foreground = cutout(1200, 800);

    const QImage result = compose(foreground, BackgroundReplacement::image(photoPath));
    // Canvas row y shows photo row (y + 200) / 3: 50 gives 83 (red), 150 gives 116 (green), 550
    // gives 250 (blue) and 750 gives 316 (yellow). The photo has been through JPEG twice, so the
    // tolerance is wider.
    expectColour(result.pixel(10, 50), Qt::red, "row 50", 12);
    expectColour(result.pixel(10, 150), Qt::green, "row 150: red ends 100 rows down", 12);
    expectColour(result.pixel(1190, 550), Qt::blue, "row 550", 12);
    expectColour(result.pixel(10, 750), Qt::yellow, "row 750", 12);

    ASSERT_TRUE(QFile::remove(photoPath));
    const QImage white = compose(foreground, BackgroundReplacement::image(photoPath));
    expectColour(white.pixel(10, 50), Qt::white, "a photo that went");
    EXPECT_EQ(outputs().size(), 2) << "every run writes a new file";
}

TEST_F(BackgroundReplacementServiceTest, UnreadableCutoutIsRefusedByItsPath)
{
    const QString missing = m_dir.filePath(QStringLiteral("gone.png"));
    const QString text = m_dir.filePath(QStringLiteral("text.png"));
    QFile file(text);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write("no picture") > 0);
    file.close();
    for (const QString& path : {missing, text}) {
        try {
            BackgroundReplacementService(FileExportService(outputFolder()))
                .compose(path, BackgroundReplacement::solid(Qt::white));
            // Reached only when compose returns for an input it must refuse; without this line a
            // missing exception would pass unnoticed.
            ADD_FAILURE() << qPrintable(path);
        } catch (const ProcessingError& e) {
            EXPECT_EQ(e, ProcessingError::unreadableFile(path));
        }
    }
    EXPECT_TRUE(outputs().isEmpty());
}

TEST(BackgroundStyleTest, RawValuesInChipOrder)
{
    QStringList raws;
    for (BackgroundStyle style : BackgroundStyles::allCases()) {
        raws << BackgroundStyles::rawValue(style);
        EXPECT_EQ(BackgroundStyles::fromRawValue(raws.last()), style);
    }
    EXPECT_EQ(raws, (QStringList{QStringLiteral("白底"), QStringLiteral("蓝底"), QStringLiteral("红底"),
                                 QStringLiteral("渐变蓝"), QStringLiteral("照片背景"), QStringLiteral("透明 PNG")}));
    // The lookup is exact: the same text without its space finds no style.
    EXPECT_FALSE(BackgroundStyles::fromRawValue(u"透明PNG"));
    // The style by itself carries no picture, so its model is plain white until a photo is
    // supplied.
    EXPECT_EQ(BackgroundStyles::replacementModel(BackgroundStyle::Photo), BackgroundReplacement::solid(Qt::white));
}

} // namespace
