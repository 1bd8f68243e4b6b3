/*
 * Generates whole icon packages from small drawn pictures and inspects the files on disk. Four
 * flags each switch on one set of files, and the tests compare the full package with packages made
 * from one flag or none. The icon file is taken apart byte by byte and also given to Qt's reader.
 * The last test makes generation fail, first at the start and then midway, and checks that nothing
 * half-written remains.
 */
#include "Features/Enhancement/Composition/AppIconGeneratorService.h"

#include "Core/Services/FileExportService.h"
#include "Core/Services/FileSystemError.h"
#include "Support/FileSizeLimit.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QImage twoColourSource(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.fillRect(0, 0, width / 2, height, Qt::red);
    // The right half takes the remainder, so an odd width leaves no clear column: 65 gives 32 red
    // and 33 blue.
    painter.fillRect(width / 2, 0, width - width / 2, height, Qt::blue);
    return image;
}

QStringList packageFiles(const QString& root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    // The directory iterator promises no order, so the list is sorted to make results comparable.
    files.sort();
    return files;
}

class AppIconGeneratorServiceTest : public ::testing::Test {
protected:
    QString generate(const IconGenerationOptions& options, const QImage& picture = twoColourSource(300, 200))
    {
        return AppIconGeneratorService::generateIconPackage(picture, options, m_dir.path());
    }
    QTemporaryDir m_dir;
};

TEST_F(AppIconGeneratorServiceTest, EveryFlagWritesItsSetAndNoFlagAnEmptyFolder)
{
    const QString all = generate({});
    EXPECT_TRUE(FileExportService::isIconPackageName(QFileInfo(all).fileName()));
    const QStringList files = packageFiles(all);
    EXPECT_EQ(files.size(), 32);
    EXPECT_TRUE(files.contains(QStringLiteral("favicon.ico")));
    EXPECT_TRUE(files.contains(QStringLiteral("AppIcon.appiconset/Contents.json")));
    EXPECT_TRUE(files.contains(QStringLiteral("mipmap-xxxhdpi/ic_launcher.png")));
    // Every icon is square at its size, the picture stretched to fill it.
    const QImage icon(QDir(all).filePath(QStringLiteral("AppIcon.appiconset/icon-83.5@2x.png")));
    // 83.5 points at double scale are 167 pixels. The 300 × 200 source meets its colour change
    // near column 83, so columns 5 and 160 lie well clear of any blending.
    EXPECT_EQ(icon.size(), QSize(167, 167));
    EXPECT_EQ(QColor(icon.pixel(5, 83)), QColor(Qt::red));
    EXPECT_EQ(QColor(icon.pixel(160, 83)), QColor(Qt::blue));
    EXPECT_EQ(QImage(QDir(all).filePath(QStringLiteral("AppIcon.iconset/icon_512x512@2x.png"))).size(),
              QSize(1024, 1024));

    const QString android = generate({false, false, false, true});
    // The fourth flag alone must give these five folders and nothing beside them. The expected
    // list is in name order, as entryList sorts by default.
    EXPECT_EQ(QDir(android).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              (QStringList{"mipmap-hdpi", "mipmap-mdpi", "mipmap-xhdpi", "mipmap-xxhdpi", "mipmap-xxxhdpi"}));
    const QString none = generate({false, false, false, false});
    EXPECT_TRUE(QDir(none).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
    EXPECT_NE(none, android);
}

TEST_F(AppIconGeneratorServiceTest, TheCatalogueDescriptionIsTheFixedText)
{
    QFile golden(QStringLiteral(TOLVANE_SOURCE_DIR "/tests/fixtures/icons/Contents.json"));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray expected = golden.readAll();
    // Checks the fixture itself first, so a changed copy, for instance one with converted line
    // endings, is reported here and not as a generator error.
    EXPECT_EQ(expected.size(), 1467);
    EXPECT_EQ(AppIconGeneratorService::assetCatalogContents(), expected);
    QFile written(
        QDir(generate({false, true, false, false})).filePath(QStringLiteral("AppIcon.appiconset/Contents.json")));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), expected);
}

TEST_F(AppIconGeneratorServiceTest, TheIconFileHoldsTheThreeRenditionsAsTheyAre)
{
    const QImage picture = twoColourSource(64, 64);
    QFile file(QDir(generate({true, false, false, false}, picture)).filePath(QStringLiteral("favicon.ico")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray ico = file.readAll();
    // The header takes 6 bytes and each of the three entries 16, so 6 + 3 × 16 = 54 bytes must
    // exist before the fixed offsets below are read.
    ASSERT_GE(ico.size(), 54);
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(ico.constData() + at); };
    const auto u32 = [&](int at) { return qFromLittleEndian<quint32>(ico.constData() + at); };
    EXPECT_EQ(u16(0), 0);
    EXPECT_EQ(u16(2), 1);
    ASSERT_EQ(u16(4), 3);
    // The first entry starts at byte 6 and keeps its data offset 12 bytes in, at 18. It must point
    // to 54, directly behind the directory.
    EXPECT_EQ(u32(18), 54u);
    const int sizes[] = {16, 32, 48};
    for (int i = 0; i < 3; ++i) {
        // Entries start at bytes 6, 22 and 38. Within each, the data length is at +8 and its
        // position at +12, which is why mid takes them in reverse order.
        const int entry = 6 + 16 * i;
        EXPECT_EQ(uchar(ico[entry]), sizes[i]);
        EXPECT_EQ(uchar(ico[entry + 1]), sizes[i]);
        EXPECT_EQ(u16(entry + 4), 1);
        EXPECT_EQ(u16(entry + 6), 32);
        const QByteArray png = ico.mid(u32(entry + 12), u32(entry + 8));
        EXPECT_EQ(png,
                  *AppIconGeneratorService::pngData(*AppIconGeneratorService::resize(picture, sizes[i], sizes[i])));
    }
    // Qt's own reader takes the file.
    QBuffer buffer(const_cast<QByteArray*>(&ico));
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "ico");
    EXPECT_EQ(reader.imageCount(), 3);
    EXPECT_EQ(reader.read().size(), QSize(16, 16));

    // Large entries write 0 as their side.
    const QByteArray big = AppIconGeneratorService::createICOData({{256, 300, QByteArray("x")}});
    // A side is stored in one byte, which ends at 255, so both 256 and 300 are written as 0.
    EXPECT_EQ(uchar(big[6]), 0);
    EXPECT_EQ(uchar(big[7]), 0);
}

TEST_F(AppIconGeneratorServiceTest, AFailedPackageIsRemovedWhole)
{
    EXPECT_THROW(AppIconGeneratorService::generateIconPackage(twoColourSource(10, 10), {},
                                                              m_dir.filePath(QStringLiteral("none"))),
                 FileSystemError);
    // A disk that fills up part-way (a file size limit stands in): the small icons fit, the
    // large ones do not, and nothing of the package stays.
    QImage noise(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            noise.setPixel(x, y, qRgb((x * 7919 + y * 104729) % 256, (x * y * 31) % 256, (x ^ (y * 17)) % 256));
    const QString parent = m_dir.filePath(QStringLiteral("parent"));
    QDir().mkpath(parent);
    const int outcome = runWithFileSizeLimit(60'000, [&] {
        try {
            AppIconGeneratorService::generateIconPackage(noise, {}, parent);
        } catch (const FileSystemError&) {
            return 1;
        }
        return 0;
    });
    // 1 means the expected error was thrown, 0 that the package was completed in spite of the
    // limit.
    EXPECT_EQ(outcome, 1);
    EXPECT_TRUE(QDir(parent).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
}

} // namespace
