#pragma once

#include "Features/Enhancement/EnhancementAdjustment.h"
#include "Features/Enhancement/EnhancementControlTab.h"
#include "Features/Enhancement/ImageEnhancementModel.h"
#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include <QList>
#include <QWidget>

class EnhancementPreviewCanvas;
class QLabel;
class QPushButton;
class QSlider;
class QStackedLayout;
class QToolButton;
class QVBoxLayout;

// The screen of the "image-enhance" tool: pick one photo, move seven sliders or choose a preset
// while the preview follows, hold or lock the compare badge to see the original, export one
// enhanced JPEG. A thin view over ImageEnhancementModel: widgets only turn events into model
// calls and redraw from its state.
class ImageEnhancementView : public PhotoToolView<ImageEnhancementModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ImageEnhancementView(ImageEnhancementModel* model = nullptr, QWidget* parent = nullptr);

    EnhancementPreviewCanvas* canvas() const { return m_canvas; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct SliderRow {
        EnhancementAdjustment adjustment;
        QLabel* resetSymbol = nullptr;
        QLabel* value = nullptr;
        QSlider* slider = nullptr;
        int changed = -1; // as last drawn; -1 before the first
    };
    struct PresetTile {
        ImageEnhancementPreset preset;
        QToolButton* button = nullptr;
        qint64 pictureKey = -1;
        bool selected = false;
    };
    void build() override;
    QWidget* buildWelcome();
    QWidget* buildWorkbench();
    QWidget* buildHeaderBar(QWidget* parent);
    QWidget* buildTabBar(QWidget* parent);
    QWidget* buildPresetCard(QWidget* parent);
    QWidget* buildPanelCard(const QString& name, const QString& header, const QString& symbol,
                            const QList<EnhancementAdjustment>& rows, bool withResetAll, QWidget* parent);
    QWidget* buildSliderRow(EnhancementAdjustment adjustment, QWidget* parent);
    void renderTiles();
    void render() override;

    QStackedLayout* m_faces = nullptr;
    QWidget* m_welcome = nullptr;
    QWidget* m_workbench = nullptr;
    QVBoxLayout* m_workbenchColumn = nullptr;
    QPushButton* m_collapseToggle = nullptr;
    EnhancementPreviewCanvas* m_canvas = nullptr;
    QWidget* m_previewSection = nullptr;
    QLabel* m_portraitHint = nullptr;
    QWidget* m_controls = nullptr;
    QList<QPair<EnhancementControlTab, QPushButton*>> m_tabs;
    QWidget* m_presetCard = nullptr;
    QWidget* m_lightCard = nullptr;
    QWidget* m_colorCard = nullptr;
    QWidget* m_textureCard = nullptr;
    QList<SliderRow> m_rows;
    QList<PresetTile> m_tiles;
    int m_shownCollapsed = -1;
};
