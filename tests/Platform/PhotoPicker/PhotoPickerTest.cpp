/*
 * Turns file paths into picked items and copies them, first with a real photo beside inputs that
 * cannot be copied, then with more paths than the maximum. The count is judged when the items are
 * made, while an unreadable source shows up at copyTo.
 */
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// True when the file opened and the whole array was accepted; an empty array passes too, since
// write then returns 0.
bool writePickedFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
} // namespace

TEST(PhotoPicker, FilesCopyUnchangedAndFailuresLeaveNothing)
{
    QTemporaryDir dir;
    const QByteArray bytes(3 << 20, 'x'); // more than one read
    const QString photo = dir.filePath(QStringLiteral("photo.png"));
    ASSERT_TRUE(writePickedFile(photo, bytes));
    const QString empty = dir.filePath(QStringLiteral("empty.jpg"));
    ASSERT_TRUE(writePickedFile(empty, {}));

    // Four paths meet a maximum of exactly 4, so nothing is refused, although items 1 to 3 are an
    // empty file, a missing file and a folder.
    const PhotoPickerResult picked =
        PhotoPicker::itemsFromPaths({photo, empty, dir.filePath(QStringLiteral("gone.jpg")), dir.path()}, 4);
    ASSERT_FALSE(picked.refusal);
    ASSERT_EQ(picked.items.size(), 4);
    EXPECT_EQ(picked.items[0]->displayName(), u"photo.png");

    const QString copy = dir.filePath(QStringLiteral("copy.jpg"));
    EXPECT_EQ(picked.items[0]->copyTo(copy), bytes.size());
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), bytes);

    for (int i = 1; i < 4; ++i) {
        const QString target = dir.filePath(QStringLiteral("failed-%1.jpg").arg(i));
        EXPECT_FALSE(picked.items[i]->copyTo(target)) << i;
        EXPECT_FALSE(QFileInfo::exists(target)) << i;
    }
    // A destination that cannot be written.
    EXPECT_FALSE(picked.items[0]->copyTo(dir.filePath(QStringLiteral("missing/folder/copy.jpg"))));
}

TEST(PhotoPicker, MoreThanTheMaximumIsRefusedAsAWhole)
{
    QStringList paths;
    for (int i = 0; i < 51; ++i)
        paths << QStringLiteral("/photos/%1.jpg").arg(i);
    const PhotoPickerResult refused = PhotoPicker::itemsFromPaths(paths, 50);
    EXPECT_TRUE(refused.items.isEmpty());
    ASSERT_TRUE(refused.refusal);
    EXPECT_TRUE(refused.refusal->contains(u"50"));
    // Down to exactly 50, which is still accepted.
    paths.removeLast();
    EXPECT_EQ(PhotoPicker::itemsFromPaths(paths, 50).items.size(), 50);
    EXPECT_TRUE(PhotoPicker::imageNameFilters().contains(QStringLiteral("*.heic")));
}
