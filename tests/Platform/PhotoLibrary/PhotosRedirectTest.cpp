#include "Platform/PhotoLibrary/PhotosRedirect.h"
#include "Support/FakePhotoLibrary.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {
// Stands in for the file manager: records the URLs it is asked to open.
class UrlRecorder : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls.append(url); }
};

// The fake library with its Recently Deleted place where the test puts it.
class RelocatedLibrary : public FakePhotoLibrary {
public:
    QUrl location;
    QUrl recentlyDeletedLocation() const override { return location; }
};

class PhotosRedirectTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        library = std::make_shared<RelocatedLibrary>();
        PhotoLibrary::setShared(library);
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &files, "open");
        PhotosRedirect::install();
    }
    void TearDown() override
    {
        PhotosRedirect::setPresenter({});
        PhotosRedirect::uninstall();
        QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
        PhotoLibrary::setShared(nullptr);
    }
    // Opens the address as the banner does and lets the deferred open run.
    bool openRedirect()
    {
        const bool handled = QDesktopServices::openUrl(QUrl(QStringLiteral("photos-redirect://")));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        return handled;
    }

    std::shared_ptr<RelocatedLibrary> library;
    UrlRecorder files;
};
} // namespace

TEST_F(PhotosRedirectTest, OpensTheLibrarysRecentlyDeletedFolderCreatingItWhenMissing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString folder = root.filePath(QStringLiteral("Pictures/Recently Deleted"));
    library->location = QUrl::fromLocalFile(folder);
    ASSERT_FALSE(QDir(folder).exists());

    EXPECT_TRUE(openRedirect());
    EXPECT_TRUE(QDir(folder).exists());
    ASSERT_EQ(files.urls.size(), 1);
    EXPECT_EQ(files.urls.first(), QUrl::fromLocalFile(folder));

    // Installing again keeps one handler; an existing folder is opened as it is.
    PhotosRedirect::install();
    EXPECT_TRUE(openRedirect());
    EXPECT_EQ(files.urls.size(), 2);
    EXPECT_EQ(files.urls.last(), QUrl::fromLocalFile(folder));
}

TEST_F(PhotosRedirectTest, DoesNothingWhenTheLibraryHasNoRecentlyDeletedPlace)
{
    library->location = QUrl();
    EXPECT_TRUE(openRedirect());
    EXPECT_TRUE(files.urls.isEmpty());
}

TEST_F(PhotosRedirectTest, ThePagePresenterComesFirstAndTheFolderIsTheFallback)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    library->location = QUrl::fromLocalFile(root.path());
    bool hasPage = true;
    int shown = 0;
    PhotosRedirect::setPresenter([&] {
        ++shown;
        return hasPage;
    });
    EXPECT_TRUE(openRedirect());
    EXPECT_EQ(shown, 1);
    EXPECT_TRUE(files.urls.isEmpty());

    // A library without an album of the program's own: the file manager, as before.
    hasPage = false;
    EXPECT_TRUE(openRedirect());
    EXPECT_EQ(shown, 2);
    EXPECT_EQ(files.urls, QList<QUrl>{QUrl::fromLocalFile(root.path())});
}

#include "PhotosRedirectTest.moc"

namespace {
QStringList g_redirectWarnings;
void recordRedirectWarning(QtMsgType, const QMessageLogContext&, const QString& message)
{
    g_redirectWarnings << message;
}
} // namespace

// The application deletes the handler it owns when the program ends: the handler leaves the
// registry first, so Qt has no dangling handler to warn about.
TEST_F(PhotosRedirectTest, GoesQuietlyWhenTheApplicationDeletesIt)
{
    auto* handler = QCoreApplication::instance()->findChild<PhotosRedirect*>(QStringLiteral("photos-redirect"));
    ASSERT_TRUE(handler);
    g_redirectWarnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler(recordRedirectWarning);
    delete handler;
    qInstallMessageHandler(previous);
    EXPECT_TRUE(g_redirectWarnings.isEmpty()) << g_redirectWarnings.join(u'\n').toStdString();
}
