#pragma once

#include "Features/Conversion/VideoToAudioModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

class QButtonGroup;
class QLabel;
class QPushButton;

// The screen of the "video-to-audio" tool: pick one video from the photo library or the files,
// see its name and duration, choose M4A or WAV and extract the sound. A thin view over
// VideoToAudioModel; it redraws whenever the model changes.
class VideoToAudioView : public ToolScreenView<VideoToAudioModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit VideoToAudioView(VideoToAudioModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    void chooseFile();
    void render() override;

    QPushButton* m_libraryButton = nullptr;
    QWidget* m_selectedCard = nullptr;
    QLabel* m_fileName = nullptr;
    QLabel* m_duration = nullptr;
    QWidget* m_settingsCard = nullptr;
    QButtonGroup* m_formatGroup = nullptr;
};
