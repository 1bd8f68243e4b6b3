#pragma once

#include "Features/Enhancement/LivePhotoService.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <memory>

// A pick of the Live Photo picker in the forms the split tries: a library asset (its Live Photo
// and its identifier), or a dropped folder or file read in place (a dropped movie also as the
// movie alone, with the still of the same name beside it as its picture).
class LivePhotoPickedItem : public LivePhotoSourceItem {
public:
    LivePhotoPickedItem(PhotoPickerItemPtr pick, std::shared_ptr<PhotoLibrary> library);

    std::optional<QString> bundlePath() const override;
    std::optional<PhotoAsset> livePhoto() const override;
    std::optional<QString> moviePath() const override;
    std::optional<QByteArray> imageData() const override;
    std::optional<QString> itemIdentifier() const override;

private:
    std::optional<QString> filePath() const;

    PhotoPickerItemPtr m_pick;
    std::shared_ptr<PhotoLibrary> m_library;
};
