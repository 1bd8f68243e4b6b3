#pragma once

#include "Features/Conversion/FileSplitterMergerModel.h"
#include "Shared/Components/ToolScreen.h"

#include <QWidget>

#include <functional>

class PrimaryToolActionButton;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QProgressBar;
class QVBoxLayout;

// The screen of the "file-splitter-merger" tool: cut a large file into parts of a chosen
// size, or join picked parts back into one file. A thin view over FileSplitterMergerModel.
class FileSplitterMergerView : public ToolScreenView<FileSplitterMergerModel> {
    Q_OBJECT
public:
    // Without a model it makes its live one; a given one (tests) it takes ownership of.
    explicit FileSplitterMergerView(FileSplitterMergerModel* model = nullptr, QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void build() override;
    // One side of the screen, split or merge: the button that picks its files, the details
    // shown once there are some (the side's own cards, the progress card and the run's action)
    // and the keys of the titles those buttons switch between.
    struct Lane {
        QString pickKey;
        QString repickKey;
        QString actionKey;
        QString runningKey;
        QWidget* section = nullptr;
        PrimaryToolActionButton* pick = nullptr;
        QWidget* details = nullptr;
        QVBoxLayout* cards = nullptr;
        QWidget* progress = nullptr;
        QLabel* progressTitle = nullptr;
        QLabel* percent = nullptr;
        QProgressBar* bar = nullptr;
        PrimaryToolActionButton* action = nullptr;
    };

    // Starts the side named "file-splitter-merger-<side>" with its pick button; its own cards
    // go into `lane.cards`.
    void beginLane(Lane& lane, const QString& side, const QString& pickSymbol, std::function<void()> pick,
                   QWidget* parent);
    // Ends the side with its progress card and its action, which runs `run`.
    void finishLane(Lane& lane, const QString& side, const QString& actionSymbol, std::function<void()> run);
    void renderLane(const Lane& lane, bool picked);
    void buildSplitCards();
    void buildMergeCards();
    void pickSplitSource();
    void pickMergeSources();
    void render() override;
    void renderMergeList();
    void renderResult();

    QButtonGroup* m_tabs = nullptr;
    Lane m_split;
    Lane m_merge;
    QLabel* m_splitName = nullptr;
    QLabel* m_splitSize = nullptr;
    QButtonGroup* m_presets = nullptr;
    QWidget* m_customRow = nullptr;
    QLineEdit* m_customField = nullptr;
    QLabel* m_estimate = nullptr;
    QLabel* m_mergeCount = nullptr;
    QVBoxLayout* m_mergeRows = nullptr;
    QStringList m_shownParts;
};
