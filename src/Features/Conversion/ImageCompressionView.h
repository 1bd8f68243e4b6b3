#pragma once

#include "Features/Conversion/ImageCompressionModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

#include <functional>
#include <memory>

class ImageComparisonSlider;
class ProcessingResultCard;
class QButtonGroup;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class TappableImagePreview;

// The screen of the "image-compress" tool: pick up to 50 photos, choose a level or a maximum
// size, compress them, and compare a result with its source. A thin view over
// ImageCompressionModel; it owns the model and redraws whenever the model changes.
class ImageCompressionView : public ToolScreenView<ImageCompressionModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit ImageCompressionView(ImageCompressionModel* model = nullptr, QWidget* parent = nullptr);

    ProcessingResultCard* resultCard() const { return m_resultCard; }
    ImageComparisonSlider* comparisonSlider() const { return m_slider; }

private:
    void build() override;
    QWidget* buildOverviewCard();
    QWidget* buildOptionsCard();
    QWidget* buildResultSection();
    // Adds to `row` a checkable segment per key, named `namePattern` with its index, in an
    // exclusive group of `owner`'s; `chosen` hears the index the user clicks.
    QButtonGroup* addSegments(QHBoxLayout* row, QObject* owner, const QString& namePattern, const QStringList& keys,
                              std::function<void(int)> chosen);
    QPushButton* sizeChip(const ImageCompressionModel::SizeChip& chip, int index);
    void render() override;
    void renderResults();

    QLabel* m_pickerNotice = nullptr;
    QWidget* m_overview = nullptr;
    QLabel* m_overviewTitle = nullptr;
    QLabel* m_overviewBytes = nullptr;
    TappableImagePreview* m_firstPreview = nullptr;
    QLabel* m_overviewFootnote = nullptr;
    QWidget* m_options = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QWidget* m_presetSection = nullptr;
    QButtonGroup* m_levelGroup = nullptr;
    QLabel* m_levelDescription = nullptr;
    QWidget* m_targetSection = nullptr;
    QLineEdit* m_targetField = nullptr;
    QButtonGroup* m_unitGroup = nullptr;
    QList<QPushButton*> m_chips;
    QWidget* m_targetWarning = nullptr;
    QWidget* m_progressRow = nullptr;
    QLabel* m_progressText = nullptr;
    QWidget* m_results = nullptr;
    QVBoxLayout* m_resultsLayout = nullptr;
    QLabel* m_savedPercent = nullptr;
    QLabel* m_resultInputBytes = nullptr;
    QLabel* m_resultOutputBytes = nullptr;
    QComboBox* m_comparisonPicker = nullptr;
    ImageComparisonSlider* m_slider = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    QStringList m_shownResults;
};
