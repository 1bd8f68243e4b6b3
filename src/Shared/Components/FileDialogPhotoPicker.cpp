/*
 * Opens a file dialog filtered by media kind and passes its outcome to `done`. pick() returns as
 * soon as the dialog is open, so the answer arrives later from the event loop, and the dialog then
 * deletes itself.
 */
#include "Shared/Components/FileDialogPhotoPicker.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include <QFileDialog>

void FileDialogPhotoPicker::pick(int maximum, std::function<void(const PhotoPickerResult&)> done)
{
    // Titled after what it picks: photos, videos, or both.
    const QString titleKey = m_media == Media::Videos ? QStringLiteral("photo-picker.title.videos")
                             : m_media == Media::ImagesAndVideos
                                 ? QStringLiteral("photo-picker.title.photos-and-videos")
                                 : QStringLiteral("photo-picker.title");
    // The parent is held in a QPointer: if it has been destroyed, the dialog opens without a
    // parent instead of using a dangling pointer.
    auto* dialog = new QFileDialog(m_parent, AppLocalization::string(titleKey), PhotoLibrarySaver::libraryFolder());
    dialog->setObjectName(QStringLiteral("photo-picker-dialog"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    // Qt expects a filter as a name followed by its patterns in brackets, separated by spaces,
    // such as "Images (*.png *.jpg)".
    const QString images = AppLocalization::string(QStringLiteral("photo-picker.images")) + QStringLiteral(" (")
                           + PhotoPicker::imageNameFilters().join(u' ') + u')';
    const QString videos = AppLocalization::string(QStringLiteral("photo-picker.videos")) + QStringLiteral(" (")
                           + PhotoPicker::videoNameFilters().join(u' ') + u')';
    switch (m_media) {
    case Media::Images:
        dialog->setNameFilter(images);
        break;
    case Media::Videos:
        dialog->setNameFilter(videos);
        break;
    case Media::ImagesAndVideos:
        dialog->setNameFilter(AppLocalization::string(QStringLiteral("photo-picker.images-and-videos"))
                              + QStringLiteral(" (")
                              + (PhotoPicker::imageNameFilters() + PhotoPicker::videoNameFilters()).join(u' ') + u')');
        break;
    }
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    // The finished signal covers both accepting and cancelling, so a cancelled dialog still
    // answers, with an empty result. The dialog itself doesn't limit the selection; `maximum` is
    // only handed on with the chosen paths.
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, maximum, done = std::move(done)](int code) {
        done(code == QDialog::Accepted ? PhotoPicker::itemsFromPaths(dialog->selectedFiles(), maximum)
                                       : PhotoPickerResult{});
    });
    // open() doesn't block, unlike exec(), which is why the dialog lives on the heap and `done` is
    // moved into the slot.
    dialog->open();
}
