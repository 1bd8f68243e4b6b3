#pragma once

#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QPointer>
#include <QWidget>

// Photos chosen in a file dialog that opens in the photo library's folder and shows images
// only, videos only, or both.
class FileDialogPhotoPicker : public PhotoPicker {
public:
    enum class Media { Images, Videos, ImagesAndVideos };
    explicit FileDialogPhotoPicker(QWidget* parent, Media media = Media::Images) : m_parent(parent), m_media(media) {}
    void pick(int maximum, std::function<void(const PhotoPickerResult&)> done) override;

private:
    QPointer<QWidget> m_parent;
    Media m_media;
};
