/*
 * Lets the user choose a limited number of live photos from the photo library in a window-modal
 * dialog. The pick first makes sure of library access, then builds the dialog, fills its list and
 * asks for the thumbnails, which arrive later one by one. Selection changes maintain a shared list
 * of identifiers in the order of choosing, and closing the dialog turns that list into the result
 * for the caller's callback. Nothing here blocks: the answer comes only through that callback.
 */
#include "Shared/Components/LivePhotoLibraryPicker.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

constexpr int kThumbnailSide = 120;

// An asset without resources gets an empty name, so its item shows the picture alone.
QString pickerName(PhotoLibrary& library, const PhotoAsset& asset)
{
    const QList<PhotoAssetResource> resources = library.resources(asset);
    return resources.isEmpty() ? QString() : resources.first().originalFilename;
}

} // namespace

LivePhotoLibraryPicker::LivePhotoLibraryPicker(QWidget* parent, std::shared_ptr<PhotoLibrary> library)
    : m_parent(parent), m_library(std::move(library))
{
}

void LivePhotoLibraryPicker::pick(int maximum, std::function<void(const PhotoPickerResult&)> done)
{
    // Without a library from the constructor, the shared one is taken at the first pick and kept
    // for later ones.
    if (!m_library)
        m_library = PhotoLibrary::shared();
    if (PhotoAuthorizationStatuses::grantsAccess(m_library->authorizationStatus())) {
        open(maximum, std::move(done));
        return;
    }
    // Without access the list would be empty: ask first, then show whatever the answer allows.
    QPointer<QWidget> parent = m_parent;
    // The lambdas are mutable so that the callback can be moved onward; from a const capture it
    // would be copied.
    m_library->requestAuthorization([this, parent, maximum, done = std::move(done)](PhotoAuthorizationStatus) mutable {
        // Widgets may only be made on the application's thread, so the answer is queued there
        // whatever thread it comes on.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, parent, maximum, done = std::move(done)]() mutable {
                // A parent destroyed while the question was open ends the pick with an empty
                // result.
                if (parent)
                    open(maximum, std::move(done));
                else
                    done({});
            },
            Qt::QueuedConnection);
    });
}

void LivePhotoLibraryPicker::open(int maximum, std::function<void(const PhotoPickerResult&)> done)
{
    auto* dialog = new QDialog(m_parent);
    dialog->setObjectName(QStringLiteral("live-photo-picker-dialog"));
    dialog->setWindowTitle(AppLocalization::string(QStringLiteral("live-photo.picker.title")));
    // The dialog deletes itself on closing, and the handlers connected with it as context go with
    // it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->resize(720, 520);
    auto* column = new QVBoxLayout(dialog);

    auto* list = new QListWidget(dialog);
    list->setObjectName(QStringLiteral("live-photo-picker-list"));
    list->setAccessibleName(dialog->windowTitle());
    list->setViewMode(QListView::IconMode);
    list->setIconSize(QSize(kThumbnailSide, kThumbnailSide));
    // A cell is 144 by 156 pixels, which leaves room around the 120 pixel picture and for the name
    // under it.
    list->setGridSize(QSize(kThumbnailSide + 24, kThumbnailSide + 36));
    list->setResizeMode(QListView::Adjust);
    list->setMovement(QListView::Static);
    // Each click adds or removes one photo without clearing the others.
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    list->setUniformItemSizes(true);
    column->addWidget(list, 1);

    auto* status = WidgetStyle::textLabel({}, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), dialog);
    status->setObjectName(QStringLiteral("live-photo-picker-status"));
    column->addWidget(status);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(AppLocalization::string(QStringLiteral("common.done")));
    buttons->button(QDialogButtonBox::Cancel)->setText(AppLocalization::string(QStringLiteral("common.cancel")));
    column->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);

    QList<PhotoAsset> livePhotos;
    // The fetch asks for images in general; the live ones are sifted out here.
    for (const PhotoAsset& asset : m_library->fetchAssets(PhotoAssetMediaType::image, PhotoFetchOptions{true, {}}))
        if (asset.isLivePhoto())
            livePhotos.append(asset);
    // The dialog's handlers hold this copy instead of reaching through the picker object, so they
    // do not depend on it once the dialog is open.
    const std::shared_ptr<PhotoLibrary> library = m_library;
    // Becomes null when the list is deleted, so a thumbnail that arrives after closing is dropped.
    QPointer<QListWidget> guard(list);
    QHash<QString, QString> names; // each asset's resources are listed once
    for (const PhotoAsset& asset : livePhotos) {
        const QString name = pickerName(*library, asset);
        names.insert(asset.localIdentifier, name);
        auto* item = new QListWidgetItem(name, list);
        item->setData(Qt::UserRole, asset.localIdentifier);
        item->setSizeHint(list->gridSize());
        // The row stays right for the late thumbnail because items are only appended and the
        // Static movement keeps them from being dragged.
        const int row = list->row(item);
        PhotoImageRequestOptions options;
        options.deliveryMode = PhotoImageDeliveryMode::fastFormat;
        library->requestImage(asset, QSize(kThumbnailSide, kThumbnailSide), PhotoImageContentMode::aspectFill, options,
                              [guard, row](const PhotoImageResult& result) {
                                  // A failed request leaves the item in the list with its name and
                                  // no picture.
                                  if (result.image.isNull())
                                      return;
                                  const QImage image = result.image;
                                  // QPixmap belongs to the GUI thread, so the QImage travels there
                                  // first and is converted on arrival.
                                  QMetaObject::invokeMethod(
                                      QCoreApplication::instance(),
                                      [guard, row, image] {
                                          if (guard && guard->item(row))
                                              guard->item(row)->setIcon(QIcon(QPixmap::fromImage(image)));
                                      },
                                      Qt::QueuedConnection);
                              });
    }

    // The picks in the order they were chosen; a choice past the maximum is not taken.
    auto chosen = std::make_shared<QStringList>();
    // The copies of this lambda share one chosen list through its pointer, so the count is current
    // at each call. Done stays disabled while nothing is chosen.
    auto update = [=] {
        status->setText(livePhotos.isEmpty() ? AppLocalization::string(QStringLiteral("live-photo.picker.empty"))
                                             : AppLocalization::format(QStringLiteral("live-photo.picker.count.format"),
                                                                       {int(chosen->size()), maximum}));
        buttons->button(QDialogButtonBox::Ok)->setEnabled(!chosen->isEmpty());
    };
    // Brings the chosen list in line with the selection. With a maximum of 3 and A, B, C chosen,
    // deselecting B leaves A, C; picking D gives A, C, D; picking E then finds three entries and E
    // is deselected again.
    QObject::connect(list, &QListWidget::itemSelectionChanged, dialog, [=] {
        QStringList selected;
        for (QListWidgetItem* item : list->selectedItems())
            selected << item->data(Qt::UserRole).toString();
        // Removing only what was deselected keeps the order of the rest, which selectedItems does
        // not promise.
        chosen->removeIf([&selected](const QString& id) { return !selected.contains(id); });
        for (QListWidgetItem* item : list->selectedItems()) {
            const QString id = item->data(Qt::UserRole).toString();
            if (chosen->contains(id))
                continue;
            if (chosen->size() >= maximum) {
                // Without the block, deselecting the item would emit itemSelectionChanged and
                // enter this handler again from inside its own loop.
                const QSignalBlocker block(list);
                item->setSelected(false);
                continue;
            }
            chosen->append(id);
        }
        update();
    });
    // Sets the text and the disabled button before the first selection change.
    update();

    // Runs for acceptance and cancelling alike; a cancelled dialog reports an empty result. The
    // names gathered while filling the list spare a second look at the resources.
    QObject::connect(dialog, &QDialog::finished, dialog, [chosen, names, library, done = std::move(done)](int code) {
        PhotoPickerResult result;
        if (code == QDialog::Accepted)
            for (const QString& id : *chosen)
                result.items.append(std::make_shared<LibraryAssetPickerItem>(library, id, names.value(id)));
        done(result);
    });
    // Returns at once, unlike exec, so the code that asked for the pick goes on running while the
    // dialog is open.
    dialog->open();
}
