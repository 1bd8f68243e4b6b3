#include "Shared/Components/FileDialogPhotoPicker.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"

#include <QFileDialog>

void FileDialogPhotoPicker::pick(int maximum, std::function<void(const PhotoPickerResult&)> done)
{
    auto* dialog = new QFileDialog(m_parent, AppLocalization::string(QStringLiteral("photo-picker.title")),
                                   PhotoLibrarySaver::libraryFolder());
    dialog->setObjectName(QStringLiteral("photo-picker-dialog"));
    dialog->setFileMode(QFileDialog::ExistingFiles);
    const bool videos = m_media == Media::Videos;
    dialog->setNameFilter(AppLocalization::string(videos ? QStringLiteral("photo-picker.videos")
                                                         : QStringLiteral("photo-picker.images"))
                          + QStringLiteral(" (")
                          + (videos ? PhotoPicker::videoNameFilters() : PhotoPicker::imageNameFilters()).join(u' ') + u')');
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    QObject::connect(dialog, &QFileDialog::finished, dialog, [dialog, maximum, done = std::move(done)](int code) {
        done(code == QDialog::Accepted ? PhotoPicker::itemsFromPaths(dialog->selectedFiles(), maximum)
                                       : PhotoPickerResult{});
    });
    dialog->open();
}
