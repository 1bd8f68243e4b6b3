#pragma once

#include "Features/Enhancement/CropModel.h"
#include "Features/Enhancement/Composition/PhotoToolScreen.h"
#include "Features/Enhancement/CropPresetsGuideSheet.h"
#include "Features/Enhancement/ImageFullScreenCropView.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class CropCanvas;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The screen of the "image-resize" tool: pick one photo, frame the crop, choose a preset or a
// size and export one JPEG of exactly that size. A thin view over CropModel: widgets only turn
// events into model calls and redraw from its state.
class ImageResizeView : public PhotoToolView<CropModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ImageResizeView(CropModel* model = nullptr, QWidget* parent = nullptr);

    CropCanvas* canvas() const { return m_canvas; }
    // The open editor and guide, while they are shown.
    ImageFullScreenCropView* editor() const { return m_editor; }
    CropPresetsGuideSheet* guide() const { return m_guide; }

private:
    void build() override;
    QWidget* buildPreviewSection(QWidget* parent);
    QWidget* buildRotationRow(QWidget* parent);
    QWidget* buildPresetSection(QWidget* parent);
    QWidget* buildSizeSection(QWidget* parent);
    QPushButton* chip(const QString& objectName, const QString& label, const QString& symbol,
                      std::function<void()> action, QWidget* parent);
    // A preset card: its symbol turns blue and a checkmark shows while it is the selected one.
    struct PresetCard {
        SocialCropPreset preset;
        QPushButton* button = nullptr;
        QLabel* symbolIdle = nullptr;
        QLabel* symbolSelected = nullptr;
        QLabel* checkmark = nullptr;
    };
    PresetCard buildPresetCard(SocialCropPreset preset, QWidget* parent);
    void presentEditor();
    void presentGuide();
    void render() override;
    void settlePageLayout();

    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    QWidget* m_editing = nullptr;
    CropCanvas* m_canvas = nullptr;
    QPushButton* m_freeChip = nullptr;
    QPushButton* m_originalChip = nullptr;
    QPushButton* m_avatarChip = nullptr;
    QList<QPair<SocialCropPreset, QPushButton*>> m_socialChips;
    CropZoomBar m_zoomBar;
    QLabel* m_hint = nullptr;
    QPushButton* m_resetRotation = nullptr;
    QList<PresetCard> m_cards;
    QLabel* m_footerTip = nullptr;
    QLineEdit* m_widthField = nullptr;
    QLineEdit* m_heightField = nullptr;
    QCheckBox* m_lock = nullptr;
    QLabel* m_lockNote = nullptr;
    QPointer<ImageFullScreenCropView> m_editor;
    QPointer<CropPresetsGuideSheet> m_guide;
};
