/*
 * Checks that a directory handle stays inside the folder it opened. The fixture builds a folder
 * full of links that lead outside it and records a digest of the outside tree; the tests then
 * open, read, touch, write, remove and move through the handle. Results are errno values, with 0
 * for success, and comparing the digest again shows whether an operation reached through a link.
 */
#include "Core/Services/DirectoryHandle.h"

#include "Support/TreeDigest.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>

namespace {

class DirectoryHandleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir().mkpath(path("outside/deep")));
        write(path("outside/photo.jpg"), "outside photo");
        write(path("outside/deep/note.txt"), "outside note");
        ASSERT_TRUE(QDir().mkpath(path("own/real")));
        // Links of every kind inside the folder the handle opens, all leading outside it.
        ASSERT_TRUE(QFile::link(path("outside"), path("own/folder-link")));
        ASSERT_TRUE(QFile::link(path("outside/photo.jpg"), path("own/file-link")));
        ASSERT_TRUE(QFile::link(path("outside"), path("own/real/inner-link")));
        ASSERT_TRUE(QFile::link(path("outside/photo.jpg"), path("own/real/inner-file-link")));
        write(path("own/real/own.txt"), "own");
        // This link stands beside the folder, not in it, to test opening the handle itself through
        // a link.
        ASSERT_TRUE(QFile::link(path("own"), path("own-link")));
        // Taken once the outside files are written, as the state that both tests compare with at
        // their end.
        m_outside = treeDigest(path("outside"));
    }

    QString path(const char* relative) const { return m_dir.filePath(QString::fromUtf8(relative)); }
    // The ASSERT macros return without a value, so the helper has to be void.
    static void write(const QString& file, const QByteArray& data)
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(data);
    }

    QTemporaryDir m_dir;
    QByteArray m_outside;
};

} // namespace

TEST_F(DirectoryHandleTest, NothingIsFollowedThroughALink)
{
    const DirectoryHandle own = DirectoryHandle::open(path("own"));
    ASSERT_TRUE(own.isOpen());
    // ELOOP is what a POSIX open reports when told not to follow links and the last component is
    // one.
    EXPECT_EQ(DirectoryHandle::open(path("own-link")).error(), ELOOP);
    EXPECT_EQ(DirectoryHandle::openOrCreate(path("own-link"), 0700).error(), ELOOP);

    struct Case {
        const char* what;
        std::function<int()> run;
        int expected;
    };
    // The cases share one folder and run in this order. Opening, reading and touching need the
    // links still in place, so the removals and the write, which take the links away, come last.
    const QList<Case> cases{
        {"open a linked folder", [&] { return own.folder(QStringLiteral("folder-link")).error(); }, ELOOP},
        {"create through a linked folder",
         [&] { return own.folderOrCreate(QStringLiteral("folder-link"), 0700).error(); }, ELOOP},
        {"read a linked file",
         [&] {
             // The error comes back through the pointer, so the bytes read are dropped here.
             int error = 0;
             own.readFile(QStringLiteral("file-link"), 1024, &error);
             return error;
         },
         ELOOP},
        {"touch a linked file", [&] { return own.touch(QStringLiteral("file-link")); }, 0},
        {"remove a folder holding links", [&] { return own.removeAll(QStringLiteral("real")); }, 0},
        {"remove a linked folder", [&] { return own.removeAll(QStringLiteral("folder-link")); }, 0},
        {"replace a linked file by writing", [&] { return own.writeFile(QStringLiteral("file-link"), "new", 0600); },
         0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), c.expected) << c.what;

    // The links went as links, the written file is a file of its own, and outside nothing moved.
    EXPECT_EQ(treeDigest(path("outside")), m_outside);
    EXPECT_FALSE(QFileInfo::exists(path("own/real")));
    // Asks about the link itself, since an existence check would follow it and answer for its
    // target.
    EXPECT_FALSE(QFileInfo(path("own/folder-link")).isSymLink());
    EXPECT_FALSE(QFileInfo(path("own/file-link")).isSymLink());
    // Reading refused this same name with ELOOP while it was a link; it works now because the
    // write left a regular file.
    EXPECT_EQ(own.readFile(QStringLiteral("file-link"), 1024), QByteArray("new"));
}

TEST_F(DirectoryHandleTest, NamesAreSingleComponentsAndMovesNeverReplace)
{
    const DirectoryHandle own = DirectoryHandle::open(path("own"));
    ASSERT_TRUE(own.isOpen());
    // Empty, the folder itself, its parent, and two names with a separator: each could lead
    // somewhere other than a direct child, so all must give EINVAL.
    for (const QString& name : {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("real/own.txt"),
                                QStringLiteral("../outside")}) {
        EXPECT_EQ(own.removeAll(name), EINVAL) << name.toStdString();
        EXPECT_EQ(own.folder(name).error(), EINVAL) << name.toStdString();
        EXPECT_EQ(own.writeFile(name, "x", 0600), EINVAL) << name.toStdString();
    }

    const DirectoryHandle real = own.folder(QStringLiteral("real"));
    ASSERT_TRUE(real.isOpen());
    write(path("own/taken.txt"), "taken");
    // The target exists, so the move is refused. The next move uses the same source name, which
    // also proves that the refusal left the source where it was.
    EXPECT_EQ(real.moveNoReplace(QStringLiteral("own.txt"), own, QStringLiteral("taken.txt")), EEXIST);
    EXPECT_EQ(own.readFile(QStringLiteral("taken.txt"), 1024), QByteArray("taken"));
    EXPECT_EQ(real.moveNoReplace(QStringLiteral("own.txt"), own, QStringLiteral("moved.txt")), 0);
    EXPECT_EQ(own.readFile(QStringLiteral("moved.txt"), 1024), QByteArray("own"));
    EXPECT_EQ(treeDigest(path("outside")), m_outside);
}
