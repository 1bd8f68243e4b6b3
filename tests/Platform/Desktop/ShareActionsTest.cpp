/*
 * Checks the data built for sharing files, once for the clipboard and once for a mail program. The
 * clipboard test reads the same two paths back as URLs, as plain text and as the GNOME file
 * manager's format, so the three have to agree. The mail test compares the finished argument list
 * and starts no mailer.
 */
#include "Platform/Desktop/ShareActions.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QMimeData>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <gtest/gtest.h>

TEST(ShareActions, ClipboardOffersTheFilesToFileManagersAndThePathsAsText)
{
    // The '#' must be escaped in the URL: left bare it would start a fragment, and the path would
    // end at "/tmp/out/a b".
    const QStringList paths{QStringLiteral("/tmp/out/a b#1.png"), QStringLiteral("/tmp/out/照片 \"x\".jpg")};
    const auto data = ShareActions::clipboardData(paths);
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(urls[0].toLocalFile(), paths[0]);
    EXPECT_EQ(urls[1].toLocalFile(), paths[1]);
    EXPECT_EQ(data->text(), paths.join(u'\n'));
    const QByteArray gnome = data->data(QStringLiteral("x-special/gnome-copied-files"));
    // One "copy" line and two URLs; a trailing newline would add an empty fourth part.
    const QList<QByteArray> lines = gnome.split('\n');
    ASSERT_EQ(lines.size(), 3) << gnome.toStdString();
    EXPECT_EQ(lines[0], "copy");
    EXPECT_EQ(QUrl::fromEncoded(lines[1]).toLocalFile(), paths[0]);
    EXPECT_EQ(QUrl::fromEncoded(lines[2]).toLocalFile(), paths[1]);
}

TEST(ShareActions, MailDraftAttachesEachFileByAbsolutePath)
{
    EXPECT_TRUE(ShareActions::mailDraftArguments({}).isEmpty());
    // A relative name that looks like an option must reach the mailer as a path.
    const QStringList arguments =
        ShareActions::mailDraftArguments({QStringLiteral("--utf8"), QStringLiteral("/tmp/a b;rm -rf ~.pdf")});
    EXPECT_EQ(arguments,
              (QStringList{QStringLiteral("--attach"), QDir::current().absoluteFilePath(QStringLiteral("--utf8")),
                           QStringLiteral("--attach"), QStringLiteral("/tmp/a b;rm -rf ~.pdf")}));
}
