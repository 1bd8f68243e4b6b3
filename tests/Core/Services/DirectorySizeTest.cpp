/*
 * Compares the measured size of a folder with the disk blocks that lstat reports for the files
 * expected to count. Hidden entries, link targets and folders that cannot be read must add
 * nothing, and a path that is not a real folder gives 0.
 */
#include "Core/Services/DirectorySize.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString& path, qint64 size)
{
    // Drops the last path component, so "/x/sub/b.bin" creates "/x/sub" first.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'x'));
}

// Space taken on disk, not file length: st_blocks counts units of 512 bytes, so a 10-byte file
// filling 8 blocks gives 4096. lstat measures a link itself, not its target.
qint64 allocated(const QString& path)
{
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_blocks) * 512 : -1;
}

TEST(DirectorySizeTest, CountsAllocatedSizeOfVisibleFiles)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + QStringLiteral("/a.txt"), 10);
    writeFile(root + QStringLiteral("/.hidden"), 5);
    writeFile(root + QStringLiteral("/sub/deeper/b.bin"), 20000);
    writeFile(root + QStringLiteral("/.cache/c.bin"), 9000);
    // The hidden file and everything under the hidden folder are left out of the sum.
    const qint64 expected =
        allocated(root + QStringLiteral("/a.txt")) + allocated(root + QStringLiteral("/sub/deeper/b.bin"));
    EXPECT_EQ(DirectorySize::calculateDirectorySize(root), expected);
    EXPECT_EQ(DirectorySize::calculateDirectorySize(root + QStringLiteral("/missing")), 0);
    EXPECT_EQ(DirectorySize::calculateDirectorySize(root + QStringLiteral("/a.txt")), 0) << "not a folder";
    EXPECT_EQ(DirectorySize::calculateDirectorySize(QString()), 0);
}

TEST(DirectorySizeTest, LinksAreNotFollowedAndUnreadableFoldersAddNothing)
{
    QTemporaryDir outside;
    // One mebibyte, large enough that following either link would plainly show in the total.
    writeFile(outside.path() + QStringLiteral("/big.bin"), 1 << 20);
    QTemporaryDir dir;
    const QString root = dir.path();
    writeFile(root + QStringLiteral("/small.txt"), 100);
    ASSERT_TRUE(QFile::link(outside.path(), root + QStringLiteral("/linked-folder")));
    ASSERT_TRUE(QFile::link(outside.path() + QStringLiteral("/big.bin"), root + QStringLiteral("/linked-file")));
    writeFile(root + QStringLiteral("/locked/secret.bin"), 50000);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0);

    const qint64 size = DirectorySize::calculateDirectorySize(root);
    ::chmod(QFile::encodeName(root + QStringLiteral("/locked")).constData(), 0700);
    // The mode is restored before this point because lstat on the file inside needs search
    // permission on its folder, as does deleting the temporary folder. The links count with their
    // own blocks, not those of their targets.
    const qint64 visible = allocated(root + QStringLiteral("/small.txt"))
                           + allocated(root + QStringLiteral("/linked-folder"))
                           + allocated(root + QStringLiteral("/linked-file"));
    if (::geteuid() == 0) // root reads the locked folder all the same
        EXPECT_EQ(size, visible + allocated(root + QStringLiteral("/locked/secret.bin")));
    else
        EXPECT_EQ(size, visible);
    // Measuring through a link to a folder follows nothing either.
    EXPECT_EQ(DirectorySize::calculateDirectorySize(root + QStringLiteral("/linked-folder")), 0);
}

} // namespace
