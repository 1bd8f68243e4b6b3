#pragma once

#include "Platform/PhotoLibrary/PhotoLibrary.h"
#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// The photo library's picker in its Live Photo mode: a window listing only the library's Live
// Photos (newest first, with thumbnails), of which up to `maximum` are chosen; the picks come
// in the order chosen and carry their asset identifiers. Access is asked for first when the
// library has none yet.
class LivePhotoLibraryPicker : public PhotoPicker {
public:
    explicit LivePhotoLibraryPicker(QWidget* parent, std::shared_ptr<PhotoLibrary> library = {});
    void pick(int maximum, std::function<void(const PhotoPickerResult&)> done) override;

private:
    void open(int maximum, std::function<void(const PhotoPickerResult&)> done);

    QPointer<QWidget> m_parent;
    std::shared_ptr<PhotoLibrary> m_library;
};
