/*
 * Checks how files are saved into the photo library folder: where the folder is, which names the
 * copies get, which inputs are skipped and what is left behind when a save fails. Each test writes
 * its inputs to an "in" folder of a temporary directory, points the library at a sibling folder
 * through an environment variable, calls the static save function and compares the result with the
 * folder's real contents. Unusable images are passed over as long as something can be saved, while
 * a failing copy undoes the whole save.
 */
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Core/Services/SettingsStore.h"

#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The library folder is named but not created here, so tests that don't make it themselves also
// show that a save creates it.
class PhotoLibrarySaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_library = m_dir.filePath(QStringLiteral("Library"));
        qputenv("TOLVANE_PHOTO_LIBRARY", QFile::encodeName(m_library));
        QDir().mkpath(m_dir.filePath(QStringLiteral("in")));
    }
    void TearDown() override
    {
        qunsetenv("TOLVANE_PHOTO_LIBRARY");
        // The settings store is shared by the whole process. A folder chosen in one test would
        // otherwise still be set in the next one.
        SettingsStore::shared().remove(QStringLiteral("photo-library.folder"));
    }

    QString input(const QString& name) const { return m_dir.filePath(QStringLiteral("in/") + name); }

    // The name may contain a subfolder, as in "other/a.png", which allows two inputs with the same
    // file name.
    QString writePng(const QString& name, const QColor& color)
    {
        QImage image(24, 16, QImage::Format_RGB32);
        image.fill(color);
        const QString path = input(name);
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }
    QString writeBytes(const QString& name, const QByteArray& bytes)
    {
        const QString path = input(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Everything in the library, hidden files included: a failed save must leave nothing.
    QStringList libraryEntries() const
    {
        return QDir(m_library).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    }
    static QByteArray contents(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir m_dir;
    QString m_library;
};

TEST_F(PhotoLibrarySaverTest, LibraryFolderComesFromTheEnvironmentThenTheSettingsThenPictures)
{
    // The sources are peeled off one at a time. The variable from SetUp wins; without it and
    // without a setting the Pictures folder is used; once a setting exists, it takes the place of
    // Pictures.
    EXPECT_EQ(PhotoLibrarySaver::libraryFolder(), m_library);
    qunsetenv("TOLVANE_PHOTO_LIBRARY");
    EXPECT_EQ(PhotoLibrarySaver::libraryFolder(), QStandardPaths::writableLocation(QStandardPaths::PicturesLocation));
    SettingsStore::shared().setString(QStringLiteral("photo-library.folder"), QStringLiteral("/chosen/folder"));
    EXPECT_EQ(PhotoLibrarySaver::libraryFolder(), u"/chosen/folder");
}

TEST_F(PhotoLibrarySaverTest, CopiesUnderNamesThatNeverReplaceAFile)
{
    QDir().mkpath(m_library);
    QFile existing(m_library + QStringLiteral("/a.png"));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("already here");
    existing.close();

    const QString red = writePng(QStringLiteral("a.png"), Qt::red);
    const QString blue = writePng(QStringLiteral("other/a.png"), Qt::blue);
    const QString green = writePng(QStringLiteral("b c.png"), Qt::green);
    const QString video = writeBytes(QStringLiteral("clip.MOV"), QByteArrayLiteral("not decoded, just copied"));

    // a.png is taken in the library, so the red image becomes "a 2.png" and the blue one, which
    // has the same name, "a 3.png". The other two names are free and stay as they are, including
    // the space and the capital extension.
    const PhotoLibrarySaveResult result = PhotoLibrarySaver::save({red, blue, green, video});
    ASSERT_TRUE(result.success) << result.errorMessage.toStdString();
    EXPECT_EQ(result.savedCount, 4);
    const QStringList expected{m_library + QStringLiteral("/a 2.png"), m_library + QStringLiteral("/a 3.png"),
                               m_library + QStringLiteral("/b c.png"), m_library + QStringLiteral("/clip.MOV")};
    // The saved paths come in the order of the inputs.
    EXPECT_EQ(result.savedPaths, expected);
    EXPECT_EQ(contents(m_library + QStringLiteral("/a.png")), "already here");
    EXPECT_EQ(contents(expected[0]), contents(red));
    EXPECT_EQ(contents(expected[1]), contents(blue));
    EXPECT_EQ(contents(expected[3]), contents(video));
    // A space sorts before a dot, so "a 2.png" is listed ahead of "a.png". The complete listing
    // also shows that no temporary file is left.
    EXPECT_EQ(libraryEntries(),
              (QStringList{QStringLiteral("a 2.png"), QStringLiteral("a 3.png"), QStringLiteral("a.png"),
                           QStringLiteral("b c.png"), QStringLiteral("clip.MOV")}));
}

TEST_F(PhotoLibrarySaverTest, SkipsFilesThatAreNoImagesAndFailsWhenNothingIsLeft)
{
    const QString fake = writeBytes(QStringLiteral("fake.png"), QByteArrayLiteral("just some text"));
    const QString real = writePng(QStringLiteral("real.png"), Qt::red);
    QByteArray truncated = contents(real);
    // Half of the file still has the PNG signature at its start, so a look at the first bytes
    // alone would take it for an image.
    truncated.truncate(truncated.size() / 2);
    const QString broken = writeBytes(QStringLiteral("broken.png"), truncated);

    const PhotoLibrarySaveResult mixed = PhotoLibrarySaver::save({fake, real, broken});
    // One usable file is enough for success; the count and the paths cover only what was really
    // saved.
    ASSERT_TRUE(mixed.success) << mixed.errorMessage.toStdString();
    EXPECT_EQ(mixed.savedCount, 1);
    EXPECT_EQ(mixed.savedPaths, QStringList{m_library + QStringLiteral("/real.png")});

    // Clears real.png away, so the check for an empty library below sees only what the failing
    // saves leave.
    QDir(m_library).removeRecursively();
    // Two inputs with nothing to save: a list in which every file is unusable or missing, and an
    // empty list. Both are failures with a message, not a success with a count of 0.
    for (const QStringList& paths : {QStringList{fake, broken, input(QStringLiteral("missing.jpg"))}, QStringList{}}) {
        const PhotoLibrarySaveResult result = PhotoLibrarySaver::save(paths);
        EXPECT_FALSE(result.success);
        EXPECT_EQ(result.savedCount, 0);
        EXPECT_TRUE(result.savedPaths.isEmpty());
        EXPECT_FALSE(result.errorMessage.isEmpty());
        EXPECT_TRUE(libraryEntries().isEmpty());
    }
}

TEST_F(PhotoLibrarySaverTest, AFailedCopyRemovesTheFilesOfTheSave)
{
    const QString first = writePng(QStringLiteral("first.png"), Qt::red);
    // A video is copied without a look inside, so a missing one fails only at the copy,
    // after the image before it has been written.
    const PhotoLibrarySaveResult result = PhotoLibrarySaver::save({first, input(QStringLiteral("gone.mp4"))});
    EXPECT_FALSE(result.success);
    EXPECT_TRUE(result.errorMessage.contains(u"gone.mp4")) << result.errorMessage.toStdString();
    // The first image was already copied when the save failed, so its path must be gone from the
    // result just as its file is gone from the folder.
    EXPECT_TRUE(result.savedPaths.isEmpty());
    EXPECT_TRUE(libraryEntries().isEmpty()) << libraryEntries().join(u", ").toStdString();
}

TEST_F(PhotoLibrarySaverTest, AnUnwritableLibraryFailsWithoutLeavingFiles)
{
    const QString image = writePng(QStringLiteral("photo.png"), Qt::red);

    // The library path is a file.
    QFile blocker(m_library);
    // With a plain file at its path, the library folder can't be created.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PhotoLibrarySaveResult result = PhotoLibrarySaver::save({image});
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.errorMessage.isEmpty());
    ASSERT_TRUE(QFile::remove(m_library));

    // An immutable folder refuses writes even to root.
    ASSERT_TRUE(QDir().mkpath(m_library));
    if (QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), m_library}) != 0)
        GTEST_SKIP() << "this file system has no immutable attribute";
    result = PhotoLibrarySaver::save({image});
    // The flag is cleared before the checks, because the temporary directory could not be deleted
    // with an immutable folder in it.
    QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), m_library});
    EXPECT_FALSE(result.success);
    EXPECT_FALSE(result.errorMessage.isEmpty());
    EXPECT_TRUE(result.savedPaths.isEmpty());
    EXPECT_TRUE(libraryEntries().isEmpty());
}

} // namespace
