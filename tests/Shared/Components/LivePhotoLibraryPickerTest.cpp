/*
 * Drives the Live Photo picker as a user would, over a fake library held in memory. Each test
 * calls pick, which returns with the dialog still open, then finds that dialog among the
 * application's top-level widgets, selects rows and closes it. The callback stores the result in
 * an optional, so a test can tell an empty answer from no answer at all.
 */
#include "Shared/Components/LivePhotoLibraryPicker.h"

#include "Support/FakePhotoLibrary.h"
#include "Support/Screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Hidden dialogs are skipped, so one that was closed but not yet deleted is not mistaken for the
// open one. Gives null when none is showing, which callers must check first.
QDialog* openPickerDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QStringLiteral("live-photo-picker-dialog") && widget->isVisible())
            return qobject_cast<QDialog*>(widget);
    return nullptr;
}

std::shared_ptr<FakePhotoLibrary> libraryWithLivePhotos()
{
    auto library = std::make_shared<FakePhotoLibrary>();
    for (const char* id : {"live-a", "plain", "live-b", "live-c"}) {
        FakePhotoLibrary::Entry& entry = library->addPhoto(QString::fromLatin1(id), QDateTime::currentDateTime());
        // Only ids starting with "live" get the subtype, so four photos should give three rows.
        if (QByteArray(id).startsWith("live"))
            entry.asset.mediaSubtypes = PhotoAssetMediaSubtype::photoLive;
        entry.resources = {{PhotoAssetResourceType::photo, QString::fromLatin1(id) + QStringLiteral(".HEIC"), {}}};
    }
    return library;
}

} // namespace

TEST(LivePhotoLibraryPicker, ListsOnlyLivePhotosAndAnswersInTheOrderChosenUpToTheMaximum)
{
    QWidget window;
    window.resize(800, 600);
    window.show();
    auto library = libraryWithLivePhotos();
    LivePhotoLibraryPicker picker(&window, library);
    std::optional<PhotoPickerResult> answer;
    picker.pick(2, [&](const PhotoPickerResult& result) { answer = result; });
    QDialog* dialog = openPickerDialog();
    ASSERT_TRUE(dialog);
    auto* list = dialog->findChild<QListWidget*>(QStringLiteral("live-photo-picker-list"));
    ASSERT_EQ(list->count(), 3); // the plain photo is not offered
    auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    // Row 2 is chosen before row 0 so that the order of choosing differs from the order shown;
    // picked top down, the two could not be told apart.
    list->item(2)->setSelected(true);
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true); // past the maximum: not taken
    EXPECT_FALSE(list->item(1)->isSelected());
    EXPECT_TRUE(ok->isEnabled());
    QApplication::processEvents();
    saveScreenshot(dialog, QStringLiteral("live-photo-picker"));
    // In the order of choosing, not the order shown.
    const QStringList expected{list->item(2)->data(Qt::UserRole).toString(),
                               list->item(0)->data(Qt::UserRole).toString()};
    ok->click();
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->items.size(), 2);
    QStringList ids;
    for (const PhotoPickerItemPtr& item : answer->items)
        ids << item->assetIdentifier().value_or(QString());
    EXPECT_EQ(ids, expected);
}

TEST(LivePhotoLibraryPicker, CancellingAnswersWithNothing)
{
    QWidget window;
    window.show();
    LivePhotoLibraryPicker picker(&window, libraryWithLivePhotos());
    std::optional<PhotoPickerResult> answer;
    picker.pick(20, [&](const PhotoPickerResult& result) { answer = result; });
    QDialog* dialog = openPickerDialog();
    ASSERT_TRUE(dialog);
    // A row is selected first, so the empty answer below proves that cancelling drops the
    // selection.
    dialog->findChild<QListWidget*>()->item(0)->setSelected(true);
    dialog->reject();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->items.isEmpty());
}
