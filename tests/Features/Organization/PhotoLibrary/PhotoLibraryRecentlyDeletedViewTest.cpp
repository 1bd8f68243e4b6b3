/*
 * Tests the recently deleted sheet on real files in a temporary library folder. The set-up moves
 * three photos into the album and rewrites their deletion times in the manifest; each test then
 * builds a view over that album. Restoring and deleting go through the view's own buttons, and the
 * results are checked both in the list and on disk. Where days left matter, the view is given the
 * same fixed time that the deletions were dated from.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryRecentlyDeletedView.h"

#include "Core/Services/SettingsStore.h"
#include "Platform/PhotoLibrary/PhotoLibraryRecentlyDeleted.h"
#include "Support/FolderLibraryFixture.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// A fixed UTC time, handed to the view through setNow(), so the days left do not depend on when
// the test runs.
const QDateTime kNow(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);

class PhotoLibraryRecentlyDeletedViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_library = m_dir.filePath(QStringLiteral("Pictures"));
        ASSERT_TRUE(QDir().mkpath(m_library + QStringLiteral("/Trip")));
        // Three photos deleted 0, 12 and 29.5 days before "now".
        const QList<std::tuple<QString, QColor, double>> photos{
            {QStringLiteral("Trip/Beach & Sun.jpg"), QColor(40, 140, 200), 0},
            {QStringLiteral("Trip/Dinner.jpg"), QColor(210, 120, 40), 12},
            {QStringLiteral("Screenshot.png"), QColor(120, 120, 130), 29.5},
        };
        PhotoLibraryRecentlyDeleted files(m_library);
        // Keyed by the name each file was given in the album, because the manifest uses the same
        // names as its keys.
        QJsonObject ages;
        for (const auto& [path, colour, days] : photos) {
            QImage image(320, 240, QImage::Format_RGB32);
            image.fill(colour);
            QPainter(&image).fillRect(40, 40, 120, 80, Qt::white);
            ASSERT_TRUE(image.save(m_library + u'/' + path));
            const auto moved = files.moveToRecentlyDeleted(asFound({{m_library + u'/' + path}}));
            ASSERT_TRUE(moved.ok) << moved.error.toStdString();
            ages.insert(moved.names.first(), days);
        }
        // Back-date the deletions.
        QFile manifest(files.manifestPath());
        ASSERT_TRUE(manifest.open(QIODevice::ReadOnly));
        QJsonObject object = QJsonDocument::fromJson(manifest.readAll()).object();
        manifest.close();
        for (auto it = ages.begin(); it != ages.end(); ++it) {
            // value() returns a copy, so the changed entry has to be inserted into the object
            // again below. Its other fields are kept as they were written.
            QJsonObject entry = object.value(it.key()).toObject();
            // For 29.5 days this is 2,548,800 seconds before 1 June 12:00, which gives 3 May 00:00
            // UTC.
            entry.insert(QStringLiteral("deletedAt"),
                         kNow.addSecs(-qint64(it.value().toDouble() * 86400)).toString(Qt::ISODate));
            object.insert(it.key(), entry);
        }
        ASSERT_TRUE(manifest.open(QIODevice::WriteOnly | QIODevice::Truncate));
        manifest.write(QJsonDocument(object).toJson());
        manifest.close();

        // The album is created only after the manifest holds the changed dates, so it cannot have
        // read the earlier ones.
        PhotoLibraryRecentlyDeletedAlbum::Options options;
        options.libraryFolder = m_library;
        m_album = std::make_shared<PhotoLibraryRecentlyDeletedAlbum>(options);
    }

    // A row dropped with deleteLater() stays a child of the view until its event is handled.
    // Handling those events first keeps such rows out of the count.
    static QList<QWidget*> rows(QWidget* view)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return view->findChildren<QWidget*>(QStringLiteral("recently-deleted-row"));
    }
    // Finds a row by the name it shows, which is the file name without its folder, and returns
    // null when there is none.
    static QWidget* row(QWidget* view, const QString& name)
    {
        for (QWidget* candidate : rows(view)) {
            if (candidate->findChild<QLabel*>(QStringLiteral("recently-deleted-name"))->text() == name)
                return candidate;
        }
        return nullptr;
    }
    // Call this before the click that opens the confirmation. The click does not return until the
    // box is answered, so the timer has to be waiting already and fires from the box's own event
    // loop.
    static void answerConfirmation(const char* button)
    {
        QTimer::singleShot(0, [button] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), QStringLiteral("recently-deleted-confirm"));
            box->findChild<QPushButton*>(QString::fromLatin1(button))->click();
        });
    }

    // Declared first and so destroyed last, which keeps the folder on disk until the album is
    // gone.
    QTemporaryDir m_dir;
    QString m_library;
    std::shared_ptr<PhotoLibraryRecentlyDeletedAlbum> m_album;
};

} // namespace

TEST_F(PhotoLibraryRecentlyDeletedViewTest, ListsItemsWithTheirDaysLeftAndRestoresOne)
{
    PhotoLibraryRecentlyDeletedView view(m_album);
    view.setNow(kNow);
    view.resize(640, 460);
    view.show();
    ASSERT_EQ(rows(&view).size(), 3);
    // Most recently deleted first.
    QStringList daysLeft;
    // Days left are 30 less the age, with a part of a day counted as a whole one: 30 - 0 = 30, 30
    // - 12 = 18, and 30 - 29.5 = 0.5, shown as 1.
    for (QWidget* item : rows(&view))
        daysLeft.append(item->findChild<QLabel*>(QStringLiteral("recently-deleted-days-left"))->text());
    EXPECT_EQ(daysLeft, (QStringList{QStringLiteral("30 days left"), QStringLiteral("18 days left"),
                                     QStringLiteral("1 day left")}));
    // Every control says what it does; a name from the data is shown as it is.
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>())
        EXPECT_FALSE(button->accessibleName().isEmpty()) << button->objectName().toStdString();
    ASSERT_NE(row(&view, QStringLiteral("Beach & Sun.jpg")), nullptr);

    (void)RealWait::until([&] { return view.pendingThumbnails() == 0; });
    // Checking the number here, and not the result of the wait, makes a failure say how many
    // thumbnails are still to come.
    ASSERT_EQ(view.pendingThumbnails(), 0);
    for (QLabel* thumbnail : view.findChildren<QLabel*>(QStringLiteral("recently-deleted-thumbnail")))
        EXPECT_TRUE(thumbnail->property("loaded").toBool());
    EXPECT_FALSE(saveScreenshot(&view, QStringLiteral("photo-recently-deleted-sheet")).isEmpty());
    {
        // The language is a shared setting, so a second view is built after the change, and
        // English is put back at the end for the checks and tests that follow.
        SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("zh-Hans"));
        PhotoLibraryRecentlyDeletedView chinese(m_album);
        chinese.setNow(kNow);
        chinese.resize(640, 460);
        EXPECT_EQ(row(&chinese, QStringLiteral("Dinner.jpg"))
                      ->findChild<QLabel*>(QStringLiteral("recently-deleted-days-left"))
                      ->text(),
                  QStringLiteral("还剩 18 天"));
        EXPECT_FALSE(saveScreenshot(&chinese, QStringLiteral("photo-recently-deleted-sheet-zh-Hans")).isEmpty());
        SettingsStore::shared().setString(QStringLiteral("app.language"), QStringLiteral("en"));
    }

    QWidget* dinner = row(&view, QStringLiteral("Dinner.jpg"));
    ASSERT_NE(dinner, nullptr);
    dinner->findChild<QPushButton*>(QStringLiteral("recently-deleted-restore"))->click();
    // The file returns to the Trip folder it came from, not to the top of the library.
    EXPECT_TRUE(QFile::exists(m_library + QStringLiteral("/Trip/Dinner.jpg")));
    EXPECT_EQ(rows(&view).size(), 2);
    auto* message = view.findChild<QLabel*>(QStringLiteral("recently-deleted-message"));
    EXPECT_TRUE(message->isVisible());
    EXPECT_EQ(message->text(), QStringLiteral("Restored to Trip/Dinner.jpg"));

    // A place taken since: refused and said so, the item stays.
    QFile taken(m_library + QStringLiteral("/Screenshot.png"));
    // Opening for writing is enough to create an empty file at the screenshot's old place.
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    row(&view, QStringLiteral("Screenshot.png"))
        ->findChild<QPushButton*>(QStringLiteral("recently-deleted-restore"))
        ->click();
    EXPECT_EQ(rows(&view).size(), 2);
    EXPECT_EQ(message->text(), QStringLiteral("Not restored: another file is already at Screenshot.png."));
}

TEST_F(PhotoLibraryRecentlyDeletedViewTest, DeleteNowAsksFirst)
{
    PhotoLibraryRecentlyDeletedView view(m_album);
    view.setNow(kNow);
    view.show();
    // Looks the row up again on each call, since a button kept from before the first click could
    // be gone if the list was rebuilt.
    const auto button = [&] {
        return row(&view, QStringLiteral("Dinner.jpg"))
            ->findChild<QPushButton*>(QStringLiteral("recently-deleted-delete-now"));
    };
    // The album keeps the file directly in its own folder, without the Trip part of its path.
    const QString kept = m_album->folderPath() + QStringLiteral("/Dinner.jpg");

    answerConfirmation("recently-deleted-confirm-cancel");
    button()->click();
    EXPECT_TRUE(QFile::exists(kept));
    EXPECT_EQ(rows(&view).size(), 3);

    answerConfirmation("recently-deleted-confirm-delete");
    button()->click();
    EXPECT_FALSE(QFile::exists(kept));
    // Gone from the album and not back in the library either, so this was a deletion and not a
    // restore.
    EXPECT_FALSE(QFile::exists(m_library + QStringLiteral("/Trip/Dinner.jpg")));
    EXPECT_EQ(rows(&view).size(), 2);
}

TEST_F(PhotoLibraryRecentlyDeletedViewTest, EscapeClosesTheSheetBeforeTheWindowBehindIt)
{
    QWidget window;
    int windowEscapes = 0;
    // Stands for a window that has its own use for Escape; the counter shows whether the key got
    // past the sheet.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &window);
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, [&] { ++windowEscapes; });
    window.show();

    // The window is the parent and deletes the sheet, so the test does not.
    auto* view = new PhotoLibraryRecentlyDeletedView(m_album, &window);
    view->open();
    ASSERT_TRUE(view->isVisible());
    QTest::keyClick(view, Qt::Key_Escape);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(windowEscapes, 0);

    // An empty album says so.
    QStringList all;
    const auto items = m_album->items();
    ASSERT_TRUE(items.has_value());
    for (const auto& item : *items)
        all.append(item.id);
    m_album->remove(all);
    // The items were removed through the album and not through the view, so the view is told to
    // read the list again.
    view->reload();
    EXPECT_TRUE(rows(view).isEmpty());
    // The sheet is closed by now, so isVisible() would be false for the label in any case.
    // isHidden() tells whether the label itself was hidden.
    EXPECT_FALSE(view->findChild<QLabel*>(QStringLiteral("recently-deleted-empty"))->isHidden());
}
