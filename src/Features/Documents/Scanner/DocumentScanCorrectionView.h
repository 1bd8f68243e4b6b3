#pragma once

#include "Features/Documents/DocumentToolPage.h"
#include "Features/Documents/Scanner/DocumentScanCorrectionModel.h"

#include <QWidget>

class BatchQueueCard;
class BatchToolPage;
class QAbstractButton;
class QButtonGroup;
class QLabel;
class QPushButton;

// The screen of the "scan-correct" tool: a queue of photos (dropped or chosen), one page filter,
// lanes and an output folder, a run with per-row progress and cancel, and a summary that reveals
// the first output. A thin view over DocumentScanCorrectionModel; it redraws whenever the model
// changes.
class DocumentScanCorrectionView : public DocumentToolView<DocumentScanCorrectionModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit DocumentScanCorrectionView(DocumentScanCorrectionModel* model = nullptr, QWidget* parent = nullptr);

    // The name filter of the image chooser: the eight accepted extensions in both cases.
    static QString imageNameFilter();

private:
    void build() override;
    QWidget* buildControlCard(QWidget* parent);
    // The paths picked in a file dialog named `objectName` (a folder, or images), or none while
    // a run goes on or when the dialog is closed.
    std::optional<QStringList> askForPaths(const char* titleKey, const QString& objectName, bool folder);
    void chooseImages();
    void chooseOutputDirectory();

    void render() override;

    QButtonGroup* m_filterGroup = nullptr;
    QPushButton* m_outputButton = nullptr;
    BatchQueueCard* m_queueCard = nullptr;
    BatchToolPage* m_frame = nullptr;
};
