/*
 * Checks which of two outlets a revealed path ends in: a file URI for the file manager, or a
 * folder URL to open when the file manager refuses or the path is missing. The fixture swaps both
 * outlets for recording lambdas before each test and clears them afterwards. Tests create real
 * files in a temporary folder, call reveal() and read the recordings straight away.
 */
#include "Platform/Desktop/FileManagerReveal.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Records what would reach the file manager and the desktop; the file manager answers
// with `m_fileManagerShows`.
class FileManagerRevealTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        FileManagerReveal::setShowItems([this](const QString& uri, std::function<void(bool)> finished) {
            m_shown << uri;
            // Answers before returning, so a refusal is already known when reveal() comes back and
            // no event loop is needed.
            finished(m_fileManagerShows);
        });
        FileManagerReveal::setOpenUrl([this](const QUrl& url) { m_opened << url; });
    }
    void TearDown() override
    {
        // The hooks outlive the fixture, and their lambdas capture this, so they must not stay set
        // once it is destroyed.
        FileManagerReveal::setShowItems({});
        FileManagerReveal::setOpenUrl({});
    }

    QString makeFile(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        QFile f(path);
        // ASSERT_TRUE returns void and would not compile in a function that returns a QString.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << name.toStdString();
        return path;
    }

    QTemporaryDir m_dir;
    bool m_fileManagerShows = true;
    QStringList m_shown;
    QList<QUrl> m_opened;
};

TEST_F(FileManagerRevealTest, AnyFileNameReachesTheFileManagerIntactAsOneFileUri)
{
    for (const QString& name : {QStringLiteral("say \"cheese\".png"), QStringLiteral("back\\slash.png"),
                                QStringLiteral("two  spaces #1 ?x=y&z.png"), QStringLiteral("照片 100%.jpg"),
                                QStringLiteral("line\nbreak.png")}) {
        m_shown.clear();
        const QString path = makeFile(name);
        FileManagerReveal::reveal(path);
        ASSERT_EQ(m_shown.size(), 1) << name.toStdString();
        const QString uri = m_shown.first();
        EXPECT_TRUE(uri.startsWith(u"file:///")) << uri.toStdString();
        // The percent sign is not in this list because escapes need it: a space travels as %20.
        for (QChar raw : {u'"', u'\\', u' ', u'#', u'?', u'\n'})
            EXPECT_FALSE(uri.contains(raw)) << uri.toStdString();
        // Strict parsing rejects a stray percent sign, which the default tolerant mode would
        // quietly repair.
        const QUrl parsed(uri, QUrl::StrictMode);
        ASSERT_TRUE(parsed.isValid()) << uri.toStdString();
        EXPECT_EQ(parsed.toLocalFile(), path) << uri.toStdString();
    }
    // m_opened is not cleared in the loop, so this covers all the names.
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(FileManagerRevealTest, FallsBackToTheFolder)
{
    const QString file = makeFile(QStringLiteral("result.png"));
    const QString sub = m_dir.filePath(QStringLiteral("sub folder"));
    ASSERT_TRUE(QDir().mkpath(sub));
    struct Case {
        const char* what;
        QString path;
        bool fileManagerShows;
        int expectedShowCalls;
        QString expectedOpened; // empty: nothing opened
    };
    const Case cases[] = {
        {"shown file", file, true, 1, QString()},
        {"refused file", file, false, 1, m_dir.path()},
        {"missing file", m_dir.filePath(QStringLiteral("gone.png")), true, 0, m_dir.path()},
        {"refused folder with slash", sub + u'/', false, 1, sub},
        {"refused folder", sub, false, 1, sub},
        {"missing folder with slash", m_dir.filePath(QStringLiteral("gone/")), true, 0,
         m_dir.filePath(QStringLiteral("gone"))},
    };
    for (const Case& c : cases) {
        m_shown.clear();
        m_opened.clear();
        m_fileManagerShows = c.fileManagerShows;
        FileManagerReveal::reveal(c.path);
        EXPECT_EQ(m_shown.size(), c.expectedShowCalls) << c.what;
        if (c.expectedOpened.isEmpty()) {
            EXPECT_TRUE(m_opened.isEmpty()) << c.what;
        } else {
            ASSERT_EQ(m_opened.size(), 1) << c.what;
            EXPECT_TRUE(m_opened.first().isLocalFile()) << c.what;
            // cleanPath drops a trailing slash, so "gone/" and "gone" compare equal.
            EXPECT_EQ(QDir::cleanPath(m_opened.first().toLocalFile()), c.expectedOpened) << c.what;
        }
    }
}

} // namespace
