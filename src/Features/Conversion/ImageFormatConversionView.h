#pragma once

#include "Features/Conversion/ImageFormatConversionModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

class AdaptiveGridLayout;
class MediaImportFeedbackBanner;
class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QVBoxLayout;

// The screen of the "image-format" tool: pick up to 30 photos, choose JPEG, PNG, HEIC or PDF,
// convert them one by one, and see the result card, a tile per converted file and a row per
// photo that failed. A thin view over ImageFormatConversionModel; it owns the model and
// redraws whenever the model changes.
class ImageFormatConversionView : public ToolScreenView<ImageFormatConversionModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ImageFormatConversionView(ImageFormatConversionModel* model = nullptr, QWidget* parent = nullptr);

    ProcessingResultCard* resultCard() const { return m_resultCard; }
    // The images-to-PDF window the merge link opened last, while it is open.
    QWidget* mergeWindow() const { return m_mergeWindow; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    void openMergedPDF();
    QWidget* buildSummaryCard(QWidget* parent);
    QWidget* buildFormatCard(QWidget* parent);
    QWidget* buildResultSection(QWidget* parent);
    void render() override;
    void renderInputs();
    void renderResults();

    QLabel* m_pickerNotice = nullptr;
    MediaImportFeedbackBanner* m_feedback = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_count = nullptr;
    AdaptiveGridLayout* m_inputGrid = nullptr;
    QWidget* m_merge = nullptr;
    QPointer<QWidget> m_mergeWindow;
    QWidget* m_formatCard = nullptr;
    QButtonGroup* m_formatGroup = nullptr;
    QLabel* m_formatDescription = nullptr;
    QLabel* m_formatReasons = nullptr;
    QWidget* m_cancelRow = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    AdaptiveGridLayout* m_outputGrid = nullptr;
    QWidget* m_failureRows = nullptr;
    QStringList m_shownInputs;
    QStringList m_shownResults;
};
