#pragma once

#include "Features/Enhancement/LivePhotoToolModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class QLabel;
class QSlider;
class QVBoxLayout;
class SegmentedControl;

// The screen of the "live-photo" tool: pick up to 20 Live Photos (or drop their folders or
// movies), see their sizes and an estimate, and export them all as movies, GIFs or one frame
// each. A thin view over LivePhotoToolModel; it redraws whenever the model changes.
class LivePhotoToolView : public ToolScreenView<LivePhotoToolModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit LivePhotoToolView(LivePhotoToolModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    void render() override;

    QWidget* m_accessHint = nullptr;
    QWidget* m_preparing = nullptr;
    QWidget* m_sourceCard = nullptr;
    QLabel* m_loadedCount = nullptr;
    QLabel* m_sourceSize = nullptr;
    QLabel* m_summary = nullptr;
    QVBoxLayout* m_itemLines = nullptr;
    QLabel* m_message = nullptr;
    QWidget* m_controls = nullptr;
    SegmentedControl* m_output = nullptr;
    QWidget* m_frameRow = nullptr;
    QSlider* m_frameSlider = nullptr;
    QLabel* m_frameTime = nullptr;
};
