#pragma once

#include "Features/Enhancement/VideoSlimmingModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QHash>
#include <QUuid>
#include <QWidget>

class BatchQueueCard;
class BatchToolPage;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The screen of the "video-slimming" tool: a queue of videos (dropped or imported), quality,
// mute and lanes, a batch with per-row progress and cancel, and a summary that reveals the
// first output. A thin view over VideoSlimmingModel; it redraws whenever the model changes.
class VideoSlimmingView : public ToolScreenView<VideoSlimmingModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit VideoSlimmingView(VideoSlimmingModel* model = nullptr, QWidget* parent = nullptr);

private:
    void build() override;
    QWidget* buildControlCard(QWidget* parent);
    QWidget* buildQueueCard(QWidget* parent);
    void importFiles();
    void render() override;

    QButtonGroup* m_qualityGroup = nullptr;
    QCheckBox* m_mute = nullptr;
    BatchQueueCard* m_queueCard = nullptr;
    BatchToolPage* m_frame = nullptr;
};
