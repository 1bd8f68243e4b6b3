/*
 * Exercises the private folder that holds working copies of picked files, using real temporary
 * folders. The tests follow a folder from creation through new file names and copies to its
 * removal at the end of its scope. They also cover the sweep that clears folders left by programs
 * that have ended. Files kept outside the folder show that removal stays within it.
 */
#include "Core/Services/WorkingCopyFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// True only when all bytes were accepted, so a short write counts as a failure.
bool writeWorkingFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

TEST(WorkingCopyFolder, PrivateAndRemovedWithoutFollowingLinks)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString keep = outside.filePath(QStringLiteral("keep.jpg"));
    ASSERT_TRUE(writeWorkingFile(keep, "precious"));
    QString path;
    {
        WorkingCopyFolder folder(root.path());
        path = folder.path();
        EXPECT_TRUE(QFileInfo(path).isDir());
        // Removing the owner and user bits must leave nothing: mode 0700 passes, while 0750 would
        // leave the group's read and execute bits.
        EXPECT_EQ(QFileInfo(path).permissions()
                      & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser | QFile::WriteUser
                          | QFile::ExeUser),
                  QFile::Permissions())
            << "only its owner may enter";
        const QString copy = folder.newFilePath(QStringLiteral("compress-input"), QStringLiteral("jpg"));
        EXPECT_TRUE(copy.startsWith(path + u'/'));
        EXPECT_TRUE(QFileInfo(copy).fileName().startsWith(u"compress-input-"));
        EXPECT_NE(copy, folder.newFilePath(QStringLiteral("compress-input"), QStringLiteral("jpg")));
        ASSERT_TRUE(writeWorkingFile(copy, "bytes"));
        // The link leads to the folder holding keep.jpg, so a removal that followed it would
        // delete that file.
        ASSERT_TRUE(QFile::link(outside.path(), QDir(path).filePath(QStringLiteral("link"))));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo::exists(keep)) << "a link inside is removed, not followed";
}

TEST(WorkingCopyFolder, CopyInTakesRegularFilesOnlyAndLeavesNothingOnFailure)
{
    QTemporaryDir root;
    QTemporaryDir outside;
    const QString source = outside.filePath(QStringLiteral("in.pdf"));
    ASSERT_TRUE(writeWorkingFile(source, "%PDF-1.7 bytes"));
    WorkingCopyFolder folder(root.path());
    const QString copy = folder.copyIn(source, QStringLiteral("organize-source"), QStringLiteral("pdf"));
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_TRUE(copy.startsWith(folder.path() + u'/'));
    QFile read(copy);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), QByteArray("%PDF-1.7 bytes"));
    read.close();

    // A folder, a missing file and an empty path must each give an empty result.
    for (const QString& refused : {outside.path(), outside.filePath(QStringLiteral("missing.pdf")), QString()})
        EXPECT_TRUE(folder.copyIn(refused, QStringLiteral("x"), QStringLiteral("pdf")).isEmpty())
            << refused.toStdString();
    // Hidden files are listed too, so a partial copy under a dotted name would be counted; the one
    // file is the good copy.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST(WorkingCopyFolder, LeftoversOfEndedProgramsGo)
{
    QTemporaryDir root;
    const QString uuid = QStringLiteral("0F0E0D0C-0B0A-4909-8807-060504030201");
    // Process ids beyond the kernel's limit never run.
    const QString dead = QStringLiteral("working-4194399-") + uuid;
    // This process is running, so a folder carrying its id must stay.
    const QString alive = QStringLiteral("working-%1-").arg(::getpid()) + uuid;
    const QString other = QStringLiteral("working-notes");
    for (const QString& name : {dead, alive, other})
        ASSERT_TRUE(QDir(root.path()).mkdir(name));
    // A file inside makes the removal deal with a folder that is not empty.
    ASSERT_TRUE(writeWorkingFile(QDir(root.path()).filePath(dead + QStringLiteral("/a.jpg")), "x"));
    EXPECT_EQ(WorkingCopyFolder::removeLeftovers(root.path()), 1);
    EXPECT_FALSE(QFileInfo::exists(QDir(root.path()).filePath(dead)));
    EXPECT_TRUE(QFileInfo::exists(QDir(root.path()).filePath(alive)));
    EXPECT_TRUE(QFileInfo::exists(QDir(root.path()).filePath(other)));
}
