/*
 * Exercises the folders that exported files go to: the lasting live folder, new temporary folders
 * under one root, and unique file names inside them. Two tests put a plain file where a folder has
 * to be, to force the failure paths, and remove it afterwards because these paths are shared by
 * the whole process.
 */
#include "Core/Services/FileExportService.h"
#include "Core/Services/FileSystemError.h"
#include "Core/Services/ProcessingError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <gtest/gtest.h>

TEST(FileExportService, LiveFolderIsCreatedOnceAndKeepsItsFiles)
{
    const FileExportService first = FileExportService::live();
    EXPECT_TRUE(first.directoryPath().endsWith(u"/Processed Files"));
    EXPECT_TRUE(QFileInfo(first.directoryPath()).isDir());
    QFile f(first.filePath(QStringLiteral("keep.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("x");
    f.close();
    // Opening the live folder a second time must find the file written above, so creation may not
    // empty an existing folder.
    const FileExportService second = FileExportService::live();
    EXPECT_EQ(second.directoryPath(), first.directoryPath());
    EXPECT_TRUE(QFile::exists(second.filePath(QStringLiteral("keep.txt"))));
}

TEST(FileExportService, PlainFileInTheWayIsAFileSystemError)
{
    const QString path = FileExportService::livePath();
    QDir(path).removeRecursively();
    // The parent must exist, or the blocking file could not be created.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile blocker(path);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(FileExportService::live(), FileSystemError);
    // Handlers are tried in order, so ProcessingError comes first: it would catch the exception
    // even if one type derived from the other.
    try {
        FileExportService::live();
    } catch (const ProcessingError&) {
        ADD_FAILURE() << "must not be a ProcessingError";
    } catch (const FileSystemError& e) {
        EXPECT_EQ(e.path(), path);
    }
    // Later tests in the same process need the folder back.
    QFile::remove(path);
}

TEST(FileExportService, TemporaryFoldersAreNewPrivateAndEmpty)
{
    const FileExportService a = FileExportService::makeTemporary();
    const FileExportService b = FileExportService::makeTemporary();
    EXPECT_NE(a.directoryPath(), b.directoryPath());
    for (const auto& t : {a, b}) {
        const QString name = QFileInfo(t.directoryPath()).fileName();
        EXPECT_TRUE(name.startsWith(u"TolvaneTests-"));
        // The prefix "TolvaneTests-" has 13 characters and a UUID without braces has 36, giving
        // 49.
        EXPECT_EQ(name.size(), 13 + 36);
        EXPECT_TRUE(QDir(t.directoryPath()).isEmpty());
    }
    // Masks out all but the group and other read bits; both must be clear on the root that holds
    // the temporary folders.
    EXPECT_EQ(QFileInfo(FileExportService::temporaryRoot()).permissions() & (QFile::ReadOther | QFile::ReadGroup),
              QFile::Permissions());
}

TEST(FileExportService, TemporaryFallsBackToTheTemporaryRoot)
{
    // Make the root unwritable for new folders by putting a file where a folder must go.
    const QString root = FileExportService::temporaryRoot();
    QDir(root).removeRecursively();
    QFile blocker(root);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(FileExportService::makeTemporary(), FileSystemError);
    // With the same blocker in place, makeTemporary throws while temporary falls back to the
    // system's temporary folder.
    const FileExportService fallback = FileExportService::temporary();
    EXPECT_EQ(fallback.directoryPath(), QDir::tempPath());
    // Once the blocker is gone, the next call must create a folder under the root again, so the
    // fallback does not stick.
    QFile::remove(root);
    const FileExportService t = FileExportService::temporary();
    EXPECT_TRUE(QFileInfo(t.directoryPath()).isDir());
    EXPECT_TRUE(t.directoryPath().startsWith(root));
}

TEST(FileExportService, UniqueNamesUseBaseWordUuidAndExtension)
{
    const FileExportService t = FileExportService::makeTemporary();
    const QString a = t.uniqueFilePath(QStringLiteral("collage"), QStringLiteral("jpg"));
    const QString b = t.uniqueFilePath(QStringLiteral("collage"), QStringLiteral("jpg"));
    EXPECT_NE(a, b);
    EXPECT_TRUE(QFileInfo(a).fileName().startsWith(u"collage-"));
    EXPECT_TRUE(a.endsWith(u".jpg"));
    // "collage-" is 8 characters, the UUID 36 and ".jpg" 4, so 48 in all.
    EXPECT_EQ(QFileInfo(a).fileName().size(), 8 + 36 + 4);
}
