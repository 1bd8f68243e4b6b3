#pragma once

#include "Core/Models/ProcessedItem.h"
#include "Core/Services/ProcessingError.h"
#include "Features/Home/RecentFileRow.h"
#include "Platform/PhotoLibrary/PhotoLibrarySaver.h"
#include "Shared/Components/ProcessingResultCard.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QMenu;
class QPushButton;
class QStackedWidget;
class QToolButton;
class RecentEmptyFilterView;
class RecentFilterChip;
class RecentItemsController;
class RecentItemsListModel;
class RecentToast;
class StorageSummaryView;

// The history screen: every produced file that still exists, newest first, under the
// storage card and the category chips; per-file and batch actions (rename, copy name, save
// to the photo library, share, reveal, delete); an empty state with quick tools. Pages it
// opens (a stored result, a quick tool) are pushed onto its own stack with a back button;
// Escape goes back from them.
class RecentItemsView : public QWidget {
    Q_OBJECT
public:
    // What the actions call (the result card's own, handed on to the stored results it opens);
    // tests replace them so no library, file manager or menu is used.
    using Services = ProcessingResultCard::Services;

    explicit RecentItemsView(QWidget* parent = nullptr);
    ~RecentItemsView() override;

    void setServices(Services services);

    RecentItemsController* controller() const { return m_controller; }
    QListView* listView() const { return m_list; }
    std::optional<QString> toastMessage() const { return m_toastMessage; }
    std::optional<ProcessingError> error() const { return m_error; }
    // The page pushed over the list (a stored result or a quick tool), if any.
    QWidget* pushedPage() const { return m_pushed; }
    std::optional<QString> activeQuickToolID() const { return m_activeQuickToolID; }

    // The actions of a row's menu ("recent-action-…"), parented to `parent`, not shown.
    QMenu* createActionsMenu(const ProcessedItemPtr& item, QWidget* parent);
    void openItem(const ProcessedItemPtr& item);
    void openQuickTool(const QString& toolID);
    void popPage();
    void startRenaming(const ProcessedItemPtr& item);
    void applyRename(const ProcessedItemPtr& item, const QString& newName);
    void requestDeletion(const QList<ProcessedItemPtr>& items);
    void deletePendingItems();
    void saveToPhotos(const QList<ProcessedItemPtr>& items);
    void showToast(const QString& message);

Q_SIGNALS:
    // A save to the photo library finished with this many files saved.
    void saveFinished(int savedCount);

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildMainPage();
    QWidget* buildSelectionActions();
    void rowActivated(const QModelIndex& index, RecentFileRow::Part part, const QPoint& anchor);
    void showError(const ProcessingError& error);
    void pushPage(QWidget* page, const QString& title);
    void placeToast();
    void render();

    Services m_services;
    RecentItemsController* m_controller = nullptr;
    RecentItemsListModel* m_model = nullptr;

    std::optional<QString> m_toastMessage;
    std::optional<ProcessingError> m_error;
    std::optional<QString> m_activeQuickToolID;

    QStackedWidget* m_pages = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_listPage = nullptr;
    QWidget* m_emptyPage = nullptr;
    QPushButton* m_selectButton = nullptr;
    StorageSummaryView* m_summary = nullptr;
    QList<RecentFilterChip*> m_chips;
    QWidget* m_selectionActions = nullptr;
    QPushButton* m_selectAll = nullptr;
    QPushButton* m_batchSave = nullptr;
    QPushButton* m_batchShare = nullptr;
    QPushButton* m_batchReveal = nullptr;
    QPushButton* m_batchDelete = nullptr;
    QStackedWidget* m_listOrEmpty = nullptr;
    QListView* m_list = nullptr;
    RecentEmptyFilterView* m_emptyFilter = nullptr;
    QWidget* m_pushedContainer = nullptr;
    QLabel* m_pushedTitle = nullptr;
    QPushButton* m_backButton = nullptr;
    QPointer<QWidget> m_pushed;
    RecentToast* m_toast = nullptr;
};
