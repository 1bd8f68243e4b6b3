/*
 * Checks how a processed file is sorted into a category by its extension and how its size is
 * remembered. The size tests create, replace or delete real files in a temporary folder between
 * calls on one item, which shows when the item looks at the disk and when it answers from its
 * stored value.
 */
#include "Core/Models/ProcessedItem.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Opening with WriteOnly truncates an existing file, so a second call replaces the content instead
// of adding to it. The file is closed when f goes out of scope, so the full size is on disk once
// the caller continues.
QString writeFile(const QTemporaryDir& dir, const QString& name, qint64 size)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(QByteArray(size, 'x'));
    return path;
}
} // namespace

TEST(ProcessedFileCategory, ExtensionsDecideTheCategory)
{
    using C = ProcessedFileCategory;
    struct Case {
        const char* path;
        C category;
    };
    // Case is ignored, and a media type outside the known extensions, such as "avi", falls under
    // Others.
    const Case cases[] = {
        {"/x/report.PDF", C::Documents}, {"/x/a.HEIC", C::Images},   {"/x/a.jpeg", C::Images},
        {"/x/a.webp", C::Images},        {"/x/clip.M4V", C::Videos}, {"/x/clip.mov", C::Videos},
        {"/x/a.zip", C::Others},         {"/x/a.avi", C::Others},    {"/x/noextension", C::Others},
    };
    for (const Case& c : cases) {
        ProcessedItem item(QString::fromUtf8(c.path), QStringLiteral("t"), QDateTime::currentDateTime(), 1);
        EXPECT_EQ(item.category(), c.category) << c.path;
        EXPECT_EQ(item.isMediaFile(), c.category == C::Images || c.category == C::Videos) << c.path;
    }
    EXPECT_EQ(ProcessedFileCategories::allCases(), (QList<C>{C::All, C::Documents, C::Images, C::Videos, C::Others}));
    EXPECT_EQ(ProcessedFileCategories::fromRawValue(u"Images"), std::nullopt);
    EXPECT_EQ(ProcessedFileCategories::fromRawValue(u"images"), C::Images);
}

TEST(ProcessedItem, SizeIsReadAtCreationAndKept)
{
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("out.pdf"), 2048);
    ProcessedItem item(path, QStringLiteral("pdf-compress"), QDateTime::currentDateTime());
    EXPECT_EQ(item.storedFileSize(), 2048);
    EXPECT_EQ(item.fileName(), u"out.pdf");
    EXPECT_EQ(item.filePath(), path);
    QFile::remove(path);
    EXPECT_FALSE(item.isFileAvailable());
    EXPECT_EQ(item.fileSize(), 2048); // the stored size survives the file
}

TEST(ProcessedItem, ZeroSizeIsReadAgainUntilKnown)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("late.png"));
    ProcessedItem item(path, QStringLiteral("image-format"), QDateTime::currentDateTime());
    // The file does not exist yet, so zero stands for a size not known so far.
    EXPECT_EQ(item.storedFileSize(), 0);
    EXPECT_EQ(item.fileSize(), 0);
    writeFile(dir, QStringLiteral("late.png"), 0);
    // An existing but empty file also gives zero, so the next call looks at the disk again.
    EXPECT_EQ(item.fileSize(), 0);
    writeFile(dir, QStringLiteral("late.png"), 10);
    EXPECT_EQ(item.fileSize(), 10);
    writeFile(dir, QStringLiteral("late.png"), 99);
    EXPECT_EQ(item.fileSize(), 10); // known once, then kept
    EXPECT_EQ(item.storedFileSize(), 10);
}
