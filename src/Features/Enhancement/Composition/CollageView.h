#pragma once

#include "Features/Enhancement/Composition/PhotoToolScreen.h"
#include "Features/Enhancement/Composition/CollageModel.h"

class MediaImportFeedbackBanner;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSlider;
class SegmentedControl;

// The screen of the "collage" tool: pick up to nine photos, see the collage live while the
// template, spacing, corners and order change, and export one JPEG. A thin view over CollageModel.
class CollageView : public PhotoToolView<CollageModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit CollageView(CollageModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    void rebuildStrip();
    void render() override;

    QLabel* m_pickerNotice = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QWidget* m_live = nullptr;
    QLabel* m_templateTitle = nullptr;
    QWidget* m_preview = nullptr;
    QWidget* m_strip = nullptr;
    QHBoxLayout* m_stripCells = nullptr;
    QScrollArea* m_stripScroll = nullptr;
    QWidget* m_controls = nullptr;
    SegmentedControl* m_templates = nullptr;
    QLabel* m_spacingLabel = nullptr;
    QSlider* m_spacingSlider = nullptr;
    QLabel* m_cornerLabel = nullptr;
    QSlider* m_cornerSlider = nullptr;
    QLabel* m_hint = nullptr;
    QStringList m_shownStrip;
};
