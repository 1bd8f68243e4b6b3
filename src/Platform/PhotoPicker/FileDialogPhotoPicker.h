#pragma once

#include "Platform/PhotoPicker/PhotoPicker.h"

#include <QPointer>
#include <QWidget>

// Photos chosen in a file dialog that opens in the photo library's folder and shows images only.
class FileDialogPhotoPicker : public PhotoPicker {
public:
    explicit FileDialogPhotoPicker(QWidget* parent) : m_parent(parent) {}
    void pick(int maximum, std::function<void(const PhotoPickerResult&)> done) override;

private:
    QPointer<QWidget> m_parent;
};
