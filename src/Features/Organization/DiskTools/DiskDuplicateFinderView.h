#pragma once

#include "Features/Organization/DiskTools/DiskToolConfirmation.h"
#include "Shared/Components/ToolScreen.h"

#include <QHash>

class DiskDuplicateFinderScreenModel;
class JunkPressableArea;
class PrimaryToolActionButton;
class QLabel;
class QProgressBar;
class QVBoxLayout;

// The duplicate finder screen: folder card (quick folders, picker, drops), progress, summary,
// keep strategies, group cards with their files, the trash button and the result messages.
// A thin view over DiskDuplicateFinderScreenModel.
class DiskDuplicateFinderView : public ToolScreenView<DiskDuplicateFinderScreenModel> {
    Q_OBJECT
public:
    using FolderPicker = DiskToolFolderPicker;
    using Confirm = DiskToolConfirm;

    explicit DiskDuplicateFinderView(QWidget* parent = nullptr);
    DiskDuplicateFinderView(DiskDuplicateFinderScreenModel* model, FolderPicker picker, Confirm confirm,
                            QWidget* parent = nullptr);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build() override;
    void render() override;
    void rebuildGroups();
    void requestTrash();
    void chooseStandardFolder(int location);

    FolderPicker m_folderPicker;
    Confirm m_confirm;
    QWidget* m_folderCard = nullptr;
    QLabel* m_folderPath = nullptr;
    QWidget* m_progressCard = nullptr;
    QProgressBar* m_progressBar = nullptr;
    QLabel* m_progressStatus = nullptr;
    QWidget* m_results = nullptr;
    QLabel* m_summaryTitle = nullptr;
    QLabel* m_summaryDetail = nullptr;
    QLabel* m_selectionStatus = nullptr;
    QVBoxLayout* m_groupsLayout = nullptr;
    PrimaryToolActionButton* m_trashButton = nullptr;
    QWidget* m_cleanCard = nullptr;
    QWidget* m_successCard = nullptr;
    QLabel* m_successText = nullptr;
    QWidget* m_errorCard = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_unreadableCard = nullptr;
    QLabel* m_unreadableText = nullptr;
    // The check mark of each file row, by file id.
    QHash<QString, JunkPressableArea*> m_checks;
    int m_shownGeneration = -1;
};
