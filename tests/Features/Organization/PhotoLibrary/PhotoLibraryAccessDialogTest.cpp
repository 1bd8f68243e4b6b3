/*
 * Drives the photo library access dialog with simulated clicks, keys and closes, and checks that
 * each way of ending it yields exactly one answer. The fixture makes two real folders in a
 * temporary directory: the one the dialog proposes and the one a user might pick instead. The last
 * test installs the dialog as the prompt of FolderPhotoLibrary, so a request runs from the library
 * to the dialog, and the answer comes back through the request's callback and the settings. That
 * prompt is set on the class, not on one library, so it outlives a test unless it is cleared.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAccessDialog.h"
#include "Core/Localization/AppLocalization.h"
#include "Core/Services/SettingsStore.h"
#include "Platform/PhotoLibrary/FolderPhotoLibrary.h"
#include "Support/RealWait.h"
#include "Support/Screenshot.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class PhotoLibraryAccessDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without
        // its folders.
        ASSERT_TRUE(dir.isValid());
        pictures = dir.filePath(QStringLiteral("Pictures"));
        other = dir.filePath(QStringLiteral("Elsewhere/Photos"));
        ASSERT_TRUE(QDir().mkpath(pictures));
        ASSERT_TRUE(QDir().mkpath(other));
    }

    // The prompt installed by the last test captures that test's local variables by reference, so
    // it must be gone before another test can trigger it.
    void TearDown() override { FolderPhotoLibrary::setAccessPrompt({}); }

    // Looks up by object name rather than by label, so the tests do not depend on the translated
    // text. The result is null when no child has that name.
    QPushButton* button(PhotoLibraryAccessDialog* dialog, const char* name) const
    {
        return dialog->findChild<QPushButton*>(QString::fromLatin1(name));
    }

    // Without a fixed folder the library folder stays empty, which leaves room for the dialog's
    // choice to be kept in the settings. Only a pointer to the settings is passed on, so callers
    // declare the store before the library and it is destroyed after it.
    FolderPhotoLibrary::Options options(SettingsStore* settings, bool fixedFolder) const
    {
        FolderPhotoLibrary::Options o;
        o.libraryFolder = fixedFolder ? pictures : QString();
        o.databasePath = dir.filePath(QStringLiteral("index.sqlite"));
        o.thumbnailCacheFolder = dir.filePath(QStringLiteral("thumbnails"));
        o.settings = settings;
        return o;
    }

    QTemporaryDir dir;
    QString pictures;
    QString other;
};

} // namespace

TEST_F(PhotoLibraryAccessDialogTest, EveryWayOfEndingAnswersOnce)
{
    struct Case {
        const char* name;
        std::function<void(PhotoLibraryAccessDialog*)> act;
        bool granted;
        bool chosenFolder;
    };
    const QList<Case> cases{
        {"allow",
         [this](PhotoLibraryAccessDialog* d) {
             QTest::mouseClick(button(d, "photo-library-access-allow"), Qt::LeftButton);
         },
         true, false},
        {"another folder",
         [this](PhotoLibraryAccessDialog* d) {
             QTest::mouseClick(button(d, "photo-library-access-choose-folder"), Qt::LeftButton);
         },
         true, true},
        {"don't allow",
         [this](PhotoLibraryAccessDialog* d) {
             QTest::mouseClick(button(d, "photo-library-access-deny"), Qt::LeftButton);
         },
         false, false},
        {"window closed", [](PhotoLibraryAccessDialog* d) { d->close(); }, false, false},
        {"escape", [](PhotoLibraryAccessDialog* d) { QTest::keyClick(d, Qt::Key_Escape); }, false, false},
        {"destroyed unanswered", [](PhotoLibraryAccessDialog* d) { delete d; }, false, false},
    };
    for (const Case& c : cases) {
        QList<PhotoLibraryAccessAnswer> answers;
        // The QPointer turns null when the dialog is deleted, as the last case does itself. The
        // cleanup below relies on that to avoid deleting it twice.
        QPointer<PhotoLibraryAccessDialog> dialog =
            new PhotoLibraryAccessDialog(pictures, [&answers](const PhotoLibraryAccessAnswer& a) { answers << a; });
        QString pickerStart;
        // Replaces the real folder dialog, which would block the test, and records the folder it
        // was asked to start in.
        dialog->setFolderPicker([&](QWidget*, const QString& start) {
            pickerStart = start;
            return other;
        });
        dialog->show();
        c.act(dialog);
        // Whatever follows (closing again, the window going away) adds no second answer.
        if (dialog) {
            dialog->close();
            delete dialog;
        }
        // Must be fatal, because the next lines read the first answer.
        ASSERT_EQ(answers.size(), 1) << c.name;
        EXPECT_EQ(answers[0].granted, c.granted) << c.name;
        // Allowing gives the proposed folder, choosing gives the picked one, and every refusal
        // gives an empty folder.
        EXPECT_EQ(answers[0].folder, c.granted ? (c.chosenFolder ? other : pictures) : QString()) << c.name;
        if (c.chosenFolder) {
            EXPECT_EQ(pickerStart, pictures) << "the folder dialog starts at the proposed folder";
        }
    }
}

TEST_F(PhotoLibraryAccessDialogTest, CancelledChoiceKeepsAskingAndAnUnreadableFolderCannotBeAllowed)
{
    int answers = 0;
    PhotoLibraryAccessDialog dialog(pictures, [&](const PhotoLibraryAccessAnswer&) { ++answers; });
    // An empty path stands for a cancelled folder choice, as in Qt's own folder dialog.
    dialog.setFolderPicker([](QWidget*, const QString&) { return QString(); });
    dialog.show();
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("photo-library-access-folder"))->text(),
              QDir::toNativeSeparators(pictures));
    EXPECT_FALSE(dialog.findChild<QLabel*>(QStringLiteral("photo-library-access-folder-unavailable")));
    QTest::mouseClick(button(&dialog, "photo-library-access-choose-folder"), Qt::LeftButton);
    EXPECT_EQ(answers, 0);
    EXPECT_TRUE(dialog.isVisible());
    saveScreenshot(&dialog, QStringLiteral("photo-library-access-dialog"));

    // This folder is never created, so access to it cannot be granted, while choosing another one
    // stays possible.
    PhotoLibraryAccessDialog missing(dir.filePath(QStringLiteral("no-such-folder")), {});
    missing.show();
    EXPECT_FALSE(button(&missing, "photo-library-access-allow")->isEnabled());
    auto* note = missing.findChild<QLabel*>(QStringLiteral("photo-library-access-folder-unavailable"));
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->isVisible());
    EXPECT_TRUE(button(&missing, "photo-library-access-choose-folder")->isEnabled());
}

// Through the folder library, as the program asks: the answer is kept in the settings, and a
// decided question is not asked again.
TEST_F(PhotoLibraryAccessDialogTest, FolderLibraryKeepsTheAnswer)
{
    // Set by the prompt and null again once the dialog is deleted, so it tells the waits below
    // when a dialog has come and gone.
    QPointer<PhotoLibraryAccessDialog> shown;
    int prompts = 0;
    QString pickedFolder;
    FolderPhotoLibrary::setAccessPrompt([&](const QString& proposed, PhotoLibraryAccessDialog::Answer answer) {
        ++prompts;
        shown = new PhotoLibraryAccessDialog(proposed, std::move(answer));
        shown->setAttribute(Qt::WA_DeleteOnClose);
        // The picked folder is read at the moment of the click, so it can be set after the prompt
        // is installed.
        shown->setFolderPicker([&](QWidget*, const QString&) { return pickedFolder; });
        shown->show();
    });

    struct Case {
        const char* name;
        const char* buttonName; // empty: the window is closed
        bool fixedFolder;
        PhotoAuthorizationStatus status;
        QString storedAccess;
    };
    const QList<Case> cases{
        {"allow", "photo-library-access-allow", true, PhotoAuthorizationStatus::authorized,
         QStringLiteral("authorized")},
        {"don't allow", "photo-library-access-deny", true, PhotoAuthorizationStatus::denied, QStringLiteral("denied")},
        {"closed", "", true, PhotoAuthorizationStatus::denied, QStringLiteral("denied")},
    };
    for (const Case& c : cases) {
        // Each case has its own settings file, so no earlier answer is found and the status starts
        // undetermined.
        SettingsStore settings(dir.filePath(QStringLiteral("%1.ini").arg(QString::fromLatin1(c.name))));
        FolderPhotoLibrary library(options(&settings, c.fixedFolder));
        ASSERT_EQ(library.authorizationStatus(), PhotoAuthorizationStatus::notDetermined) << c.name;
        prompts = 0;
        QList<PhotoAuthorizationStatus> statuses;
        library.requestAuthorization([&](PhotoAuthorizationStatus s) { statuses << s; });
        ASSERT_TRUE(RealWait::until([&] { return !shown.isNull(); })) << c.name;
        EXPECT_EQ(shown->proposedFolder(), pictures) << c.name;
        if (*c.buttonName)
            QTest::mouseClick(button(shown, c.buttonName), Qt::LeftButton);
        else
            shown->close();
        // Delete-on-close defers the deletion to the event loop, so the dialog is still there
        // right after the click.
        ASSERT_TRUE(RealWait::until([&] { return shown.isNull(); })) << c.name;
        EXPECT_EQ(statuses, QList<PhotoAuthorizationStatus>{c.status}) << c.name;
        EXPECT_EQ(settings.string(QStringLiteral("photo-library.access")), c.storedAccess) << c.name;
        EXPECT_EQ(library.authorizationStatus(), c.status) << c.name;

        // Decided: the next request answers at once, without a question.
        library.requestAuthorization([&](PhotoAuthorizationStatus s) { statuses << s; });
        // Gives a wrongly queued second question the chance to appear before the prompts are
        // counted.
        QCoreApplication::processEvents();
        EXPECT_EQ(prompts, 1) << c.name;
        EXPECT_EQ(statuses.size(), 2) << c.name;
    }

    // Another folder: the chosen folder is kept as the library folder.
    SettingsStore settings(dir.filePath(QStringLiteral("chosen.ini")));
    FolderPhotoLibrary library(options(&settings, false));
    pickedFolder = other;
    QList<PhotoAuthorizationStatus> statuses;
    library.requestAuthorization([&](PhotoAuthorizationStatus s) { statuses << s; });
    ASSERT_TRUE(RealWait::until([&] { return !shown.isNull(); }));
    QTest::mouseClick(button(shown, "photo-library-access-choose-folder"), Qt::LeftButton);
    ASSERT_TRUE(RealWait::until([&] { return shown.isNull(); }));
    EXPECT_EQ(statuses.size(), 1);
    EXPECT_EQ(settings.string(QStringLiteral("photo-library.folder")), other);
    EXPECT_EQ(settings.string(QStringLiteral("photo-library.access")), QStringLiteral("authorized"));
}
