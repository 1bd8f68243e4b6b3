/*
 * Runs the expiry of recently deleted photos once against a real folder library in a temporary
 * directory. Two files are moved to the deleted folder, the manifest is edited on disk so that one
 * of them is past its thirty days, and the expiry is started on the shared library. One item with
 * one file must go, while the other file stays and the expiry remains active. The shared library
 * has to be set before the expiry starts, because the expiry object is given no library of its
 * own.
 */
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeletedExpiry.h"

#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Core/Services/SettingsStore.h"
#include "Support/FakePhotoLibrary.h"
#include "Support/FolderLibraryFixture.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

bool writeFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

} // namespace

TEST(PhotoLibraryRecentlyDeletedExpiryTest, RemovesWhatIsDueAtStartAndKeepsRunningDaily)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("Pictures"));
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/due.jpg"), "due"));
    ASSERT_TRUE(writeFile(folder + QStringLiteral("/kept.jpg"), "kept"));
    PhotoLibraryRecentlyDeleted files(folder);
    ASSERT_TRUE(files
                    .moveToRecentlyDeleted(
                        asFound({{folder + QStringLiteral("/due.jpg")}, {folder + QStringLiteral("/kept.jpg")}}))
                    .ok);
    // "due.jpg" was deleted 30 days and a minute ago.
    QFile manifest(files.manifestPath());
    ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
    QJsonObject object = QJsonDocument::fromJson(manifest.readAll()).object();
    manifest.close();
    QJsonObject due = object.value(QStringLiteral("due.jpg")).toObject();
    // Qt::ISODate keeps whole seconds only, so the extra minute puts the entry clearly past the
    // limit instead of right on it.
    due.insert(QStringLiteral("deletedAt"),
               QDateTime::currentDateTimeUtc().addDays(-30).addSecs(-60).toString(Qt::ISODate));
    object.insert(QStringLiteral("due.jpg"), due);
    ASSERT_TRUE(writeFile(files.manifestPath(), QJsonDocument(object).toJson()));

    SettingsStore settings(dir.filePath(QStringLiteral("settings.ini")));
    const FolderPhotoLibrary::Options options = FolderLibraryFixture::granted(folder, QDir(dir.path()), &settings);
    PhotoLibrary::setShared(std::make_shared<FolderPhotoLibrary>(options));

    PhotoLibraryRecentlyDeletedExpiry expiry;
    QSignalSpy finished(&expiry, &PhotoLibraryRecentlyDeletedExpiry::finished);
    expiry.start();
    // The signal may already have come during start(), and wait() answers only to a new emission,
    // so the count is looked at first.
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10000));
    EXPECT_EQ(finished.first().at(0).toInt(), 1); // items
    EXPECT_EQ(finished.first().at(1).toInt(), 1); // files
    EXPECT_TRUE(finished.first().at(2).toStringList().isEmpty());
    EXPECT_TRUE(expiry.isActive());
    EXPECT_FALSE(QFile::exists(files.folderPath() + QStringLiteral("/due.jpg")));
    EXPECT_TRUE(QFile::exists(files.folderPath() + QStringLiteral("/kept.jpg")));

    // A library that keeps no album of the program's own has nothing to expire.
    PhotoLibrary::setShared(std::make_shared<FakePhotoLibrary>());
    EXPECT_FALSE(expiry.runNow());
    // The shared library outlives this test, so it is reset for whatever runs next in the process.
    PhotoLibrary::setShared(nullptr);
}
