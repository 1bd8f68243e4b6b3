#pragma once

#include "Features/Enhancement/VideoToGIFModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class PrimaryToolActionButton;
class QAbstractButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;

// The screen of the "video-to-gif" tool: drop or pick one video, choose a clip of up to 15
// seconds, a preset or a custom rate and size and a loop mode, and make an animated GIF. A thin
// view over VideoToGIFModel; it redraws whenever the model changes.
class VideoToGIFView : public ToolScreenView<VideoToGIFModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit VideoToGIFView(VideoToGIFModel* model = nullptr, QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    QWidget* buildSourceCard(QWidget* parent);
    QWidget* buildTrimCard(QWidget* parent);
    QWidget* buildPresetCard(QWidget* parent);
    QWidget* buildResultCard(QWidget* parent);
    void importFile();
    void copyResult();
    void render() override;

    QAbstractButton* m_dropZone = nullptr;
    QWidget* m_sourceCard = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_details = nullptr;
    QWidget* m_trimCard = nullptr;
    QLabel* m_startLabel = nullptr;
    QSlider* m_startSlider = nullptr;
    QLabel* m_lengthLabel = nullptr;
    QSlider* m_lengthSlider = nullptr;
    QWidget* m_presetCard = nullptr;
    QButtonGroup* m_presetGroup = nullptr;
    QWidget* m_customSection = nullptr;
    QLabel* m_fpsLabel = nullptr;
    QSlider* m_fpsSlider = nullptr;
    QLabel* m_pixelLabel = nullptr;
    QSlider* m_pixelSlider = nullptr;
    QComboBox* m_loop = nullptr;
    QWidget* m_progressCard = nullptr;
    QProgressBar* m_progress = nullptr;
    QWidget* m_resultCard = nullptr;
    QLabel* m_resultSize = nullptr;
    QLabel* m_resultDimensions = nullptr;
    QLabel* m_resultFrames = nullptr;
    QLabel* m_resultDuration = nullptr;
    QWidget* m_errorCard = nullptr;
    QLabel* m_errorText = nullptr;
};
