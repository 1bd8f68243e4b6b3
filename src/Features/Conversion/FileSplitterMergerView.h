#pragma once

#include "Features/Conversion/FileSplitterMergerModel.h"

#include <QPointer>
#include <QWidget>

class PrimaryToolActionButton;
class ProcessingErrorView;
class ProcessingResultCard;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

// The screen of the "file-splitter-merger" tool: cut a large file into parts of a chosen
// size, or join picked parts back into one file. A thin view over FileSplitterMergerModel.
class FileSplitterMergerView : public QWidget {
    Q_OBJECT
public:
    explicit FileSplitterMergerView(QWidget* parent = nullptr);
    // A model of the caller's (tests); the view takes ownership.
    explicit FileSplitterMergerView(FileSplitterMergerModel* model, QWidget* parent = nullptr);

    FileSplitterMergerModel* model() const { return m_model; }
    ProcessingResultCard* resultCard() const { return m_resultCard; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build();
    QWidget* buildSplitSection(QWidget* parent);
    QWidget* buildMergeSection(QWidget* parent);
    QWidget* buildProgressCard(const QString& objectName, QLabel** title, QLabel** percent, QProgressBar** bar,
                               QWidget* parent);
    void pickSplitSource();
    void pickMergeSources();
    void render();
    void renderMergeList();
    void renderResult();

    FileSplitterMergerModel* m_model;
    QButtonGroup* m_tabs = nullptr;
    QWidget* m_splitSection = nullptr;
    PrimaryToolActionButton* m_splitPick = nullptr;
    QWidget* m_splitDetails = nullptr;
    QLabel* m_splitName = nullptr;
    QLabel* m_splitSize = nullptr;
    QButtonGroup* m_presets = nullptr;
    QWidget* m_customRow = nullptr;
    QLineEdit* m_customField = nullptr;
    QLabel* m_estimate = nullptr;
    QWidget* m_splitProgress = nullptr;
    QLabel* m_splitProgressTitle = nullptr;
    QLabel* m_splitPercent = nullptr;
    QProgressBar* m_splitBar = nullptr;
    PrimaryToolActionButton* m_splitAction = nullptr;
    QWidget* m_mergeSection = nullptr;
    PrimaryToolActionButton* m_mergePick = nullptr;
    QWidget* m_mergeDetails = nullptr;
    QLabel* m_mergeCount = nullptr;
    QVBoxLayout* m_mergeRows = nullptr;
    QStringList m_shownParts;
    QWidget* m_mergeProgress = nullptr;
    QLabel* m_mergeProgressTitle = nullptr;
    QLabel* m_mergePercent = nullptr;
    QProgressBar* m_mergeBar = nullptr;
    PrimaryToolActionButton* m_mergeAction = nullptr;
    QVBoxLayout* m_resultSlot = nullptr;
    ProcessingResultCard* m_resultCard = nullptr;
    QStringList m_shownResult;
    QPointer<ProcessingErrorView> m_errorView;
};
