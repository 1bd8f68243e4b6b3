#pragma once

#include "Features/Enhancement/Background/BackgroundRemovalModel.h"
#include "Features/Enhancement/Composition/PhotoToolScreen.h"

#include <QWidget>

class QPushButton;
class TappableImagePreview;

// The screen of the "image-background-removal" tool: pick one photo, cut its subjects out, see
// them over a checkerboard, share or save the PNG, or carry it into background replacement.
// A thin view over BackgroundRemovalModel.
class BackgroundRemovalView : public PhotoToolView<BackgroundRemovalModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit BackgroundRemovalView(BackgroundRemovalModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    void render() override;
    void openReplacement();

    QWidget* m_loaded = nullptr;
    TappableImagePreview* m_input = nullptr;
    QWidget* m_progress = nullptr;
    QWidget* m_results = nullptr;
    TappableImagePreview* m_cutout = nullptr;
    QString m_shownResult;
};
