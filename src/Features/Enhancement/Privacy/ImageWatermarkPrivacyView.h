#pragma once

#include "Features/Enhancement/Composition/PhotoToolScreen.h"
#include "Features/Enhancement/Privacy/ImageWatermarkModel.h"

#include <QList>

class FittedImageView;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

// The screen of the "image-watermark-privacy" tool: pick up to 30 photos, choose the mark's
// text, placement, density, colour and opacity, see it on the first photo, and mark them all. A
// thin view over ImageWatermarkModel; it owns the model and redraws whenever the model changes.
class ImageWatermarkPrivacyView : public PhotoToolView<ImageWatermarkModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ImageWatermarkPrivacyView(ImageWatermarkModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    QWidget* buildPreview(QWidget* parent);
    QWidget* buildControls(QWidget* parent);
    // A slider over `from`…`to` in the screen's steps that sets its value through `set`.
    QSlider* stepSlider(const QString& name, double from, double to, void (ImageWatermarkModel::*set)(double),
                        QWidget* parent);
    void fillPresetChips();
    void render() override;

    QLabel* m_pickerNotice = nullptr;
    QWidget* m_previewSection = nullptr;
    QLabel* m_previewCount = nullptr;
    FittedImageView* m_preview = nullptr;
    QWidget* m_controls = nullptr;
    QButtonGroup* m_sourceGroup = nullptr;
    QWidget* m_presetSection = nullptr;
    QWidget* m_presetRow = nullptr;
    QList<QPushButton*> m_presetChips;
    QStringList m_shownPresets;
    QLineEdit* m_customField = nullptr;
    QLabel* m_dateText = nullptr;
    QList<QPushButton*> m_cornerChips;
    QWidget* m_densitySection = nullptr;
    QLabel* m_densityText = nullptr;
    QLabel* m_densityHint = nullptr;
    QSlider* m_densitySlider = nullptr;
    QList<QPushButton*> m_colorButtons;
    QLabel* m_opacityText = nullptr;
    QSlider* m_opacitySlider = nullptr;
    QCheckBox* m_metadataSwitch = nullptr;
    QLabel* m_metadataNote = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressText = nullptr;
};
