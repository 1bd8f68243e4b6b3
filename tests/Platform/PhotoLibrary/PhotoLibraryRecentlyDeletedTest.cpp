#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PhotoLibraryRecentlyDeletedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("Library/2024")));
        m_library = m_dir.filePath(QStringLiteral("Library"));
    }

    QString inLibrary(const QString& relative) const { return m_library + u'/' + relative; }
    QString inDeleted(const QString& name) const
    {
        return m_library + QStringLiteral("/Recently Deleted/") + name;
    }

    static void write(const QString& path, const QByteArray& data)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
    }
    static QByteArray read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
    }
    QStringList deletedFiles() const
    {
        return QDir(m_library + QStringLiteral("/Recently Deleted")).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    QString m_library;
};

} // namespace

TEST_F(PhotoLibraryRecentlyDeletedTest, StillMovieAndSidecarsMoveTogetherWithTheirOrigin)
{
    write(inLibrary(QStringLiteral("2024/IMG_1.HEIC")), "still");
    write(inLibrary(QStringLiteral("2024/IMG_1.MOV")), "movie");
    write(inLibrary(QStringLiteral("2024/IMG_1.xmp")), "xmp");
    write(inLibrary(QStringLiteral("2024/IMG_1.HEIC.json")), "json");
    write(inLibrary(QStringLiteral("2024/IMG_10.HEIC")), "other");
    write(inLibrary(QStringLiteral("2024/IMG_1.JPG")), "a different photo");

    const QStringList group = PhotoLibraryRecentlyDeleted::filesWithSidecars(inLibrary(QStringLiteral("2024/IMG_1.HEIC")));
    ASSERT_EQ(group.size(), 4);
    EXPECT_EQ(group.first(), inLibrary(QStringLiteral("2024/IMG_1.HEIC")));

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result = deleted.moveToRecentlyDeleted({ group });
    ASSERT_TRUE(result.ok) << result.error.toStdString();

    EXPECT_EQ(QDir(inLibrary(QStringLiteral("2024"))).entryList(QDir::Files, QDir::Name),
        (QStringList { QStringLiteral("IMG_1.JPG"), QStringLiteral("IMG_10.HEIC") }));
    EXPECT_EQ(deletedFiles(),
        (QStringList { QStringLiteral("IMG_1.HEIC"), QStringLiteral("IMG_1.HEIC.json"), QStringLiteral("IMG_1.MOV"),
            QStringLiteral("IMG_1.xmp") }));
    EXPECT_EQ(read(inDeleted(QStringLiteral("IMG_1.MOV"))), "movie");

    const auto entries = deleted.entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 4);
    for (const PhotoLibraryRecentlyDeleted::Entry& entry : *entries) {
        EXPECT_EQ(entry.originalPath, QStringLiteral("2024/") + entry.name);
        EXPECT_TRUE(entry.deletedAt.isValid());
    }

    EXPECT_TRUE(deleted.isInsideRecentlyDeleted(inDeleted(QStringLiteral("IMG_1.MOV"))));
    EXPECT_TRUE(deleted.isInsideRecentlyDeleted(deleted.manifestPath()));
    EXPECT_FALSE(deleted.isInsideRecentlyDeleted(inLibrary(QStringLiteral("2024/IMG_10.HEIC"))));
    EXPECT_FALSE(deleted.isInsideRecentlyDeleted(inLibrary(QStringLiteral("Recently Deleted 2/x.jpg"))));
    EXPECT_EQ(deleted.photosRedirectTarget(), QUrl::fromLocalFile(inDeleted(QString()).chopped(1)));
}

TEST_F(PhotoLibraryRecentlyDeletedTest, TakenNameGetsAFreeNameAndNothingIsOverwritten)
{
    write(inDeleted(QStringLiteral("a.jpg")), "deleted earlier");
    write(inDeleted(QStringLiteral("a 2.jpg")), "deleted earlier too");
    write(inLibrary(QStringLiteral("a.jpg")), "new");

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result = deleted.moveToRecentlyDeleted({ { inLibrary(QStringLiteral("a.jpg")) } });
    ASSERT_TRUE(result.ok) << result.error.toStdString();
    EXPECT_EQ(result.names, QStringList { QStringLiteral("a 3.jpg") });
    EXPECT_EQ(read(inDeleted(QStringLiteral("a.jpg"))), "deleted earlier");
    EXPECT_EQ(read(inDeleted(QStringLiteral("a 2.jpg"))), "deleted earlier too");
    EXPECT_EQ(read(inDeleted(QStringLiteral("a 3.jpg"))), "new");

    // The restore puts it back under its own name.
    ASSERT_TRUE(deleted.restore(QStringLiteral("a 3.jpg")).ok);
    EXPECT_EQ(read(inLibrary(QStringLiteral("a.jpg"))), "new");
}

TEST_F(PhotoLibraryRecentlyDeletedTest, FailurePartWayMovesEverythingBack)
{
    write(inLibrary(QStringLiteral("2024/a.jpg")), "a");
    write(inLibrary(QStringLiteral("2024/a.xmp")), "a sidecar");
    const QString vanished = inLibrary(QStringLiteral("2024/gone.jpg"));

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result = deleted.moveToRecentlyDeleted(
        { { inLibrary(QStringLiteral("2024/a.jpg")), inLibrary(QStringLiteral("2024/a.xmp")) }, { vanished } });
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.error.contains(QStringLiteral("gone.jpg")));
    EXPECT_EQ(read(inLibrary(QStringLiteral("2024/a.jpg"))), "a");
    EXPECT_EQ(read(inLibrary(QStringLiteral("2024/a.xmp"))), "a sidecar");
    EXPECT_TRUE(deletedFiles().isEmpty());
}

TEST_F(PhotoLibraryRecentlyDeletedTest, ImmutableFileMovesEverythingBack)
{
    write(inLibrary(QStringLiteral("a.jpg")), "a");
    write(inLibrary(QStringLiteral("b.jpg")), "b");
    const QString locked = inLibrary(QStringLiteral("b.jpg"));
    if (QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("+i"), locked }) != 0)
        GTEST_SKIP() << "chattr +i is not available here";
    struct Unlock {
        QString path;
        ~Unlock() { QProcess::execute(QStringLiteral("chattr"), { QStringLiteral("-i"), path }); }
    } unlock { locked };

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const PhotoLibraryRecentlyDeleted::Result result
        = deleted.moveToRecentlyDeleted({ { inLibrary(QStringLiteral("a.jpg")) }, { locked } });
    EXPECT_FALSE(result.ok);
    EXPECT_FALSE(result.error.isEmpty());
    EXPECT_EQ(read(inLibrary(QStringLiteral("a.jpg"))), "a");
    EXPECT_EQ(read(locked), "b");
    EXPECT_TRUE(deletedFiles().isEmpty());
}

TEST_F(PhotoLibraryRecentlyDeletedTest, RestorePutsFilesBackAndRefusesATakenPlace)
{
    write(inLibrary(QStringLiteral("Trip/x.jpg")), "x");
    write(inLibrary(QStringLiteral("Trip/y.jpg")), "y");

    PhotoLibraryRecentlyDeleted deleted(m_library);
    ASSERT_TRUE(deleted.moveToRecentlyDeleted({ { inLibrary(QStringLiteral("Trip/x.jpg")) },
                                                 { inLibrary(QStringLiteral("Trip/y.jpg")) } })
                    .ok);
    ASSERT_TRUE(QDir(inLibrary(QStringLiteral("Trip"))).removeRecursively());

    // The folder it came from is made again.
    ASSERT_TRUE(deleted.restore(QStringLiteral("x.jpg")).ok);
    EXPECT_EQ(read(inLibrary(QStringLiteral("Trip/x.jpg"))), "x");

    write(inLibrary(QStringLiteral("Trip/y.jpg")), "a newer y");
    const PhotoLibraryRecentlyDeleted::Result refused = deleted.restore(QStringLiteral("y.jpg"));
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(refused.error.isEmpty());
    EXPECT_EQ(read(inLibrary(QStringLiteral("Trip/y.jpg"))), "a newer y");
    EXPECT_EQ(read(inDeleted(QStringLiteral("y.jpg"))), "y");

    const auto entries = deleted.entries();
    ASSERT_TRUE(entries.has_value());
    ASSERT_EQ(entries->size(), 1);
    EXPECT_EQ(entries->first().name, QStringLiteral("y.jpg"));
    EXPECT_FALSE(deleted.restore(QStringLiteral("x.jpg")).ok);
}

TEST_F(PhotoLibraryRecentlyDeletedTest, PathsOutsideTheLibraryAreRefusedAndSymlinksMoveAsLinks)
{
    write(inLibrary(QStringLiteral("in.jpg")), "in");
    write(m_dir.filePath(QStringLiteral("Library2/x.jpg")), "sibling");
    write(m_dir.filePath(QStringLiteral("Outside/y.jpg")), "outside");
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("Outside")), inLibrary(QStringLiteral("linked"))));
    ASSERT_TRUE(QFile::link(m_dir.filePath(QStringLiteral("Outside/y.jpg")), inLibrary(QStringLiteral("alias.jpg"))));

    PhotoLibraryRecentlyDeleted deleted(m_library);
    const QStringList outside { m_dir.filePath(QStringLiteral("Library2/x.jpg")),
        inLibrary(QStringLiteral("linked/y.jpg")), inLibrary(QStringLiteral("2024/../../Outside/y.jpg")) };
    for (const QString& path : outside) {
        const PhotoLibraryRecentlyDeleted::Result result
            = deleted.moveToRecentlyDeleted({ { inLibrary(QStringLiteral("in.jpg")) }, { path } });
        EXPECT_FALSE(result.ok) << path.toStdString();
        EXPECT_FALSE(result.error.isEmpty());
    }
    EXPECT_EQ(read(inLibrary(QStringLiteral("in.jpg"))), "in");
    EXPECT_EQ(read(m_dir.filePath(QStringLiteral("Outside/y.jpg"))), "outside");
    EXPECT_TRUE(deletedFiles().isEmpty());

    ASSERT_TRUE(deleted.moveToRecentlyDeleted({ { inLibrary(QStringLiteral("alias.jpg")) } }).ok);
    EXPECT_TRUE(QFileInfo(inDeleted(QStringLiteral("alias.jpg"))).isSymLink());
    EXPECT_EQ(read(m_dir.filePath(QStringLiteral("Outside/y.jpg"))), "outside");
}
