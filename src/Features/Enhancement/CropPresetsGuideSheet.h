#pragma once

#include "Features/Enhancement/SocialCropPreset.h"

#include <QDialog>

#include <functional>

// The reference sheet on the seven social ratios: why platforms want them, then one card per
// preset with its platforms, ratio, reason and recommended size. "应用此比例" hands the preset
// to the presenter and closes; "完成" and Escape only close. It reads nothing of the screen.
class CropPresetsGuideSheet : public QDialog {
    Q_OBJECT
public:
    explicit CropPresetsGuideSheet(std::function<void(SocialCropPreset)> onSelectSocialPreset,
                                   QWidget* parent = nullptr);

    // "推荐分辨率：1080 × 1440 像素" for a preset, in the reader's language.
    static QString resolutionLine(SocialCropPreset preset);

private:
    QWidget* buildExplanation(QWidget* parent);
    QWidget* buildCard(SocialCropPreset preset, QWidget* parent);

    std::function<void(SocialCropPreset)> m_onSelectSocialPreset;
};
