/*
 * Checks which Trash folder an installer is moved to, what its info file says, and when the move
 * is refused. TwoVolumes builds a home in which one folder passes for a second volume, because the
 * environment's trashTopdirs function says so; no mount is needed. Each case starts from a new
 * TwoVolumes, prepares its Trash folders, calls trash() and then looks at the disk. The "target"
 * folder shows whether anything was written through a link.
 */
#include "Core/Services/JunkCleanerService.h"
#include "JunkFixtureHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>

namespace {

// A home whose "vol" folder stands for another volume (its own top folder), with an
// installer on each, and a "target" folder that links may point to and that must stay empty.
struct TwoVolumes {
    JunkFixtureHome h;
    JunkEnvironment env;

    TwoVolumes()
    {
        h.file(QStringLiteral("Downloads/home.iso"), 3000);
        h.file(QStringLiteral("vol/Downloads/away.iso"), 5000);
        h.folder(QStringLiteral("target"));
        env = h.environment();
        // Canonical paths exist only for folders that exist, so both are taken after the files
        // above have been made.
        const QString volume = real(QStringLiteral("vol"));
        const QString home = real(QString());
        // The two paths are captured by value, so the function stays valid in each copy of the
        // environment handed to a service.
        env.trashTopdirs = [volume, home](const QString& folder) {
            // Links are resolved first, so a folder counts for the volume it really lies in. The
            // added slash keeps a sibling such as "vol2" from passing as part of "vol"; whatever
            // is not in "vol" belongs to the home.
            const QString path = QFileInfo(folder).canonicalFilePath();
            return path == volume || path.startsWith(volume + QLatin1Char('/')) ? volume : home;
        };
    }

    // The folder's path with links resolved, or an empty string if it does not exist.
    QString real(const QString& relative) const { return QDir(h.path(relative)).canonicalPath(); }

    // Moves one installer to the Trash through the cleaner.
    JunkCleanResult trash(const QString& relative) const
    {
        const QString path = h.path(relative);
        // Built by hand instead of by a scan. The 4096 is only a nominal size: the tests expect
        // the cleaned bytes to be measured on disk.
        JunkItem item(path, QFileInfo(path).fileName(), 4096, JunkCategoryType::leftoverInstallers,
                      JunkSafetyLevel::reviewNeeded, std::nullopt, false);
        // The cleaner skips items outside their scan root, so the file's own folder is given as
        // the root.
        item.scanRoot = QFileInfo(path).path();
        // No scan has run, so this has to come before the item is handed to the cleaner.
        JunkFixtureHome::recordAsScanned(item);
        JunkCleanerService service([environment = env] { return environment; });
        QFuture<JunkCleanResult> future = service.cleanItems({item}, true);
        future.waitForFinished();
        return future.result();
    }

    // Includes hidden entries and, through System, dangling links, so an empty list means that the
    // folder really holds nothing.
    QStringList entries(const QString& relative) const
    {
        return QDir(h.path(relative)).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    // A file that cannot be opened reads as empty, which makes the comparison of its content fail
    // instead of the program.
    QByteArray read(const QString& relative) const
    {
        QFile file(h.path(relative));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

using Layout = std::function<void(JunkFixtureHome&)>;

// The order of choice on another volume is its shared .Trash, if that is a real folder with the
// sticky bit, and otherwise .Trash-uid, which is created when needed.
TEST(JunkCleanerTrashTest, EachVolumeHasItsTrash)
{
    const QString uid = QString::number(::getuid());
    struct Case {
        const char* name;
        Layout layout;
        const char* file;  // the installer to trash
        QString trashedAs; // where it must end up
        QString infoFile;
        const char* infoPath; // the Path of its info file; empty: the file's absolute path
    };
    // The info path is absolute in the home Trash and the shared one, but relative to the volume's
    // top in the user's own: "Downloads/away.iso", not "vol/Downloads/away.iso".
    const Case cases[] = {
        {"the home Trash for a file of the home volume", [](JunkFixtureHome&) {}, "Downloads/home.iso",
         QStringLiteral(".local/share/Trash/files/home.iso"),
         QStringLiteral(".local/share/Trash/info/home.iso.trashinfo"), ""},
        {"the shared Trash of a volume when it has the sticky bit",
         [](JunkFixtureHome& home) {
             // The folder alone is not enough; the mode set next adds the sticky bit to full
             // access, which is what makes it usable.
             home.folder(QStringLiteral("vol/.Trash"));
             ::chmod(QFile::encodeName(home.path(QStringLiteral("vol/.Trash"))).constData(), 01777);
         },
         "vol/Downloads/away.iso", QStringLiteral("vol/.Trash/%1/files/away.iso").arg(uid),
         QStringLiteral("vol/.Trash/%1/info/away.iso.trashinfo").arg(uid), ""},
        {"the user's own Trash of a volume when the shared one lacks the sticky bit",
         [](JunkFixtureHome& home) { home.folder(QStringLiteral("vol/.Trash")); }, "vol/Downloads/away.iso",
         QStringLiteral("vol/.Trash-%1/files/away.iso").arg(uid),
         QStringLiteral("vol/.Trash-%1/info/away.iso.trashinfo").arg(uid), "Downloads/away.iso"},
        {"the user's own Trash of a volume when the shared one is a link",
         [](JunkFixtureHome& home) {
             ::chmod(QFile::encodeName(home.path(QStringLiteral("target"))).constData(), 01777);
             // The target has just been given the sticky bit, so being a link is the only reason
             // left to pass over this .Trash.
             home.link(QStringLiteral("vol/.Trash"), home.path(QStringLiteral("target")));
         },
         "vol/Downloads/away.iso", QStringLiteral("vol/.Trash-%1/files/away.iso").arg(uid),
         QStringLiteral("vol/.Trash-%1/info/away.iso.trashinfo").arg(uid), "Downloads/away.iso"},
    };
    for (const Case& c : cases) {
        // A new home per case, so the Trash folders of one case cannot influence the next.
        TwoVolumes v;
        c.layout(v.h);
        const QString file = QString::fromLatin1(c.file);
        // The expected path is worked out before the move, from the resolved folder plus the file
        // name, since the home itself may be reached through a link.
        const QByteArray infoPath =
            *c.infoPath
                ? QByteArray(c.infoPath)
                : QFile::encodeName(v.real(QFileInfo(file).path()) + QLatin1Char('/') + QFileInfo(file).fileName());
        const JunkCleanResult result = v.trash(file);
        EXPECT_EQ(result.successCount, 1) << c.name;
        struct stat moved {};
        ::lstat(QFile::encodeName(v.h.path(c.trashedAs)).constData(), &moved);
        // The reported bytes are the blocks the file occupies at its new place, not the nominal
        // 4096 of the item.
        EXPECT_EQ(result.cleanedBytes, qint64(moved.st_blocks) * 512) << c.name;
        EXPECT_FALSE(v.h.exists(file)) << c.name;
        EXPECT_TRUE(v.h.exists(c.trashedAs)) << c.name;
        const QByteArray info = v.read(c.infoFile);
        // Slashes stay as they are and other special characters are percent-encoded. Only the
        // start is compared, because the deletion date differs on each run.
        EXPECT_TRUE(info.startsWith("[Trash Info]\nPath=" + infoPath.toPercentEncoding("/") + "\nDeletionDate="))
            << c.name << ": " << info.toStdString();
        EXPECT_TRUE(v.entries(QStringLiteral("target")).isEmpty()) << c.name;
        if (c.trashedAs.startsWith(QStringLiteral("vol/.Trash-"))) {
            struct stat own {};
            ASSERT_EQ(::stat(QFile::encodeName(v.h.path(QStringLiteral("vol/.Trash-") + uid)).constData(), &own), 0);
            // Only the user may enter a Trash the cleaner creates. The mask 07777 also covers the
            // set-id and sticky bits, so an extra one would fail here.
            EXPECT_EQ(own.st_mode & 07777, 0700u) << c.name;
        }
    }
}

TEST(JunkCleanerTrashTest, ATrashThatIsALinkOrAFileIsRefusedBeforeAnythingIsMade)
{
    const QString uid = QString::number(::getuid());
    struct Case {
        const char* name;
        Layout layout;
        const char* file;
        QString offending; // named in the reason
    };
    // Each case spoils one level of the Trash path. The cleaner has to report a failure and may
    // not fall back to deleting the installer.
    const Case cases[] = {
        {"a home Trash that is a link",
         [](JunkFixtureHome& home) {
             home.folder(QStringLiteral(".local/share"));
             home.link(QStringLiteral(".local/share/Trash"), home.path(QStringLiteral("target")));
         },
         "Downloads/home.iso", QStringLiteral(".local/share/Trash")},
        {"a files folder of the home Trash that is a link",
         [](JunkFixtureHome& home) {
             home.folder(QStringLiteral(".local/share/Trash"));
             // Here the Trash folder itself is real and only the folder inside it is a link, so
             // checking the top level alone would miss it.
             home.link(QStringLiteral(".local/share/Trash/files"), home.path(QStringLiteral("target")));
         },
         "Downloads/home.iso", QStringLiteral(".local/share/Trash/files")},
        {"a volume Trash of the user that is a link",
         [uid](JunkFixtureHome& home) {
             home.link(QStringLiteral("vol/.Trash-") + uid, home.path(QStringLiteral("target")));
         },
         "vol/Downloads/away.iso", QStringLiteral("vol/.Trash-") + uid},
        {"a volume Trash of the user that is a file",
         [uid](JunkFixtureHome& home) { home.file(QStringLiteral("vol/.Trash-") + uid, 10); }, "vol/Downloads/away.iso",
         QStringLiteral("vol/.Trash-") + uid},
    };
    for (const Case& c : cases) {
        TwoVolumes v;
        c.layout(v.h);
        const JunkCleanResult result = v.trash(QString::fromLatin1(c.file));
        // An assertion, because first() below needs a non-empty list.
        ASSERT_EQ(result.failures.size(), 1) << c.name;
        EXPECT_EQ(result.failures.first().outcome, JunkRemovalOutcome::failed) << c.name << ": the item is still there";
        // Only the last part of the path has to appear in the message, for example "files" for the
        // second case.
        const QString offending = QFileInfo(v.h.path(c.offending)).fileName();
        EXPECT_TRUE(result.failures.first().message.contains(offending))
            << c.name << ": " << result.failures.first().message.toStdString();
        EXPECT_EQ(result.cleanedBytes, 0) << c.name;
        EXPECT_TRUE(v.h.exists(QString::fromLatin1(c.file))) << c.name;
        EXPECT_TRUE(v.entries(QStringLiteral("target")).isEmpty()) << c.name << ": nothing made through the link";
    }
}

TEST(JunkCleanerTrashTest, AVolumeTrashOfAnotherUserIsRefused)
{
    TwoVolumes v;
    const QString own = QStringLiteral("vol/.Trash-%1").arg(::getuid());
    v.h.folder(own);
    // The uid only has to differ from the current one. Changing an owner takes privileges, so an
    // ordinary run skips the test here.
    if (::chown(QFile::encodeName(v.h.path(own)).constData(), ::getuid() + 4242, ::getgid()) != 0)
        GTEST_SKIP() << "handing a folder to another user needs root";
    const JunkCleanResult result = v.trash(QStringLiteral("vol/Downloads/away.iso"));
    ASSERT_EQ(result.failures.size(), 1);
    EXPECT_EQ(result.failures.first().outcome, JunkRemovalOutcome::failed);
    EXPECT_TRUE(v.h.exists(QStringLiteral("vol/Downloads/away.iso")));
    // Not even the files and info folders may be created in a Trash that belongs to someone else.
    EXPECT_TRUE(v.entries(own).isEmpty());
}

} // namespace
