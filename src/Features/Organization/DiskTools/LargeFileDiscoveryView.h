#pragma once

#include "Features/Organization/DiskTools/DiskToolConfirmation.h"
#include "Shared/Components/ToolScreen.h"

#include <QStringList>

class JunkPressableArea;
class LargeFileDiscoveryScreenModel;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The large-file finder screen: folder card with quick targets, the scanning card with Stop,
// summary figures, kind/size/age chips, the file list, the delete bar, the success banner and
// the message line. A thin view over LargeFileDiscoveryScreenModel.
class LargeFileDiscoveryView : public ToolScreenView<LargeFileDiscoveryScreenModel> {
    Q_OBJECT
public:
    using FolderPicker = DiskToolFolderPicker;
    using Confirm = DiskToolConfirm;

    explicit LargeFileDiscoveryView(QWidget* parent = nullptr);
    LargeFileDiscoveryView(LargeFileDiscoveryScreenModel* model, FolderPicker picker, Confirm confirm,
                           QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build() override;
    void render() override;
    void rebuildChips();
    void rebuildList();
    void pickFolder();
    void requestDelete();
    void askPermanent();
    void placeBanner();

    FolderPicker m_folderPicker;
    Confirm m_confirm;
    QLabel* m_folderIcon = nullptr;
    QLabel* m_folderTitle = nullptr;
    QLabel* m_folderSubtitle = nullptr;
    QWidget* m_scanningCard = nullptr;
    QLabel* m_foundText = nullptr;
    QWidget* m_results = nullptr;
    QHBoxLayout* m_stats = nullptr;
    QHBoxLayout* m_kindChips = nullptr;
    QHBoxLayout* m_sizeAgeChips = nullptr;
    QLabel* m_displayCount = nullptr;
    QVBoxLayout* m_list = nullptr;
    QWidget* m_errorLine = nullptr;
    QLabel* m_errorText = nullptr;
    QWidget* m_deleteBar = nullptr;
    QPushButton* m_deleteButton = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    // What the list and chips show now, so a render rebuilds them only when it changed.
    QStringList m_shownRows;
    QString m_shownChips;
    bool m_askingPermanent = false;
};
