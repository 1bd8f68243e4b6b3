/*
 * Shows the history screen and turns clicks, keys and menu choices into calls on the controller,
 * which holds the records, filter and selection. The flow is one way: a control calls the
 * controller, the controller emits changed(), the list model reloads its rows, and render() then
 * sets the widgets from the controller's state. Detail pages and quick tools are pushed one at a
 * time into a container that lies beside the main page in one stack, and leaving them reads the
 * history again. Renaming, deleting and saving end in a toast, an error message or simply the
 * changed list. Sharing, revealing and saving go through replaceable services.
 */
#include "Features/Home/RecentItemsView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Home/RecentEmptyFilterView.h"
#include "Features/Home/RecentEmptyStateView.h"
#include "Features/Home/RecentFilterChip.h"
#include "Features/Home/RecentItemsController.h"
#include "Features/Home/RecentItemsListModel.h"
#include "Features/Home/RecentToast.h"
#include "Features/Home/StorageSummaryView.h"
#include "Features/Home/StoredResultDetailView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/OverlayEscape.h"
#include "Shared/Components/ProcessingErrorView.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Every colour given here is opaque, so the opacity is the alpha written.
using WidgetStyle::rgba;

// Builds the flat buttons of the toolbar and the batch row. The object name also decides the
// colour: a name ending in "delete", such as "recent-batch-delete", gives red text and a red icon,
// any other the accent, so renaming a button can change its look. An empty symbol leaves the
// button without an icon, and an empty text is for buttons whose caption render() fills in later.
QPushButton* borderedButton(const QString& objectName, const QString& text, const QString& symbol, QWidget* parent)
{
    auto* button = new QPushButton(ButtonText::escaped(text), parent);
    button->setObjectName(objectName);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(AppFont::font(13, QFont::DemiBold));
    const QColor accent = AppTheme::accent(ToolCategory::Organization);
    if (!symbol.isEmpty()) {
        button->setIcon(SymbolImage::icon(symbol, objectName.endsWith(u"delete") ? AppTheme::systemRed() : accent));
        button->setIconSize(QSize(14, 14));
    }
    const QString color = objectName.endsWith(u"delete") ? AppTheme::systemRed().name() : accent.name();
    button->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 7px;"
                       " padding: 5px 10px; }"
                       "QPushButton:hover { background: %3; }"
                       "QPushButton:disabled { color: %4; }")
            .arg(color, rgba(AppTheme::ink(), 0.06), rgba(AppTheme::ink(), 0.1), rgba(AppTheme::ink(), 0.3)));
    return button;
}

// Keeps the order of the records and does not merge duplicates: two records of one path give that
// path twice.
QStringList pathsOf(const QList<ProcessedItemPtr>& items)
{
    QStringList paths;
    for (const ProcessedItemPtr& item : items)
        paths.append(item->filePath());
    return paths;
}

} // namespace

// The order of construction matters. The controller comes first because the model reads its
// filtered items at once, and both must exist before buildMainPage(), which hands them to the list
// and its delegate. The signal is connected and render() called only at the end, when the widgets
// that render() touches have been made.
RecentItemsView::RecentItemsView(QWidget* parent) : QWidget(parent), m_services(Services::platform())
{
    setObjectName(QStringLiteral("recent-items"));
    setAutoFillBackground(true);
    // Child widgets inherit this palette, so both roles are set: Window for plain widgets and Base
    // for scrolling views, which would otherwise show the system's colour behind their content.
    QPalette canvas = palette();
    canvas.setColor(QPalette::Window, AppTheme::canvas());
    canvas.setColor(QPalette::Base, AppTheme::canvas());
    setPalette(canvas);

    m_controller = new RecentItemsController(HistoryContainer::sharedMainContext(), this);
    m_model = new RecentItemsListModel(m_controller, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    column->addWidget(m_pages);
    // The main page must be the first one added, since popPage() returns to it by index 0. It is
    // built without a parent; the stack takes ownership here.
    m_pages->addWidget(buildMainPage());

    // The pushed page: a back bar over the page.
    m_pushedContainer = WidgetStyle::namedWidget(QStringLiteral("recent-pushed-page"), m_pages);
    auto* pushedColumn = WidgetStyle::columnLayout(m_pushedContainer, 0);
    auto* bar = WidgetStyle::rowLayout(nullptr, 10, {20, 12, 20, 6});
    auto* back = new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("recent.title"))),
                                 m_pushedContainer);
    back->setObjectName(QStringLiteral("recent-back-button"));
    back->setCursor(Qt::PointingHandCursor);
    back->setFont(AppFont::font(12, QFont::Medium));
    back->setIcon(SymbolImage::icon(QStringLiteral("chevron.left"), AppTheme::teal()));
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none;"
                                       " border-radius: 12px; padding: 5px 10px; }")
                            .arg(AppTheme::teal().name(), rgba(AppTheme::teal(), 0.10)));
    connect(back, &QPushButton::clicked, this, &RecentItemsView::popPage);
    m_backButton = back;
    m_pushedTitle = new QLabel(m_pushedContainer);
    m_pushedTitle->setObjectName(QStringLiteral("recent-pushed-title"));
    m_pushedTitle->setFont(AppFont::font(13, QFont::DemiBold));
    m_pushedTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::ink().name()));
    bar->addWidget(back);
    bar->addWidget(m_pushedTitle, 1);
    pushedColumn->addLayout(bar);
    m_pages->addWidget(m_pushedContainer);
    // Escape goes back from a pushed page before it reaches the window, which would close
    // the tool page this screen may sit on.
    OverlayEscape::install(m_pushedContainer, [this] { popPage(); });

    m_toast = new RecentToast(this);
    m_toast->hide();

    // The model connected itself to the same signal when it was constructed, and Qt calls slots in
    // the order of connection. So the rows are already reloaded when render() runs. The direct
    // call afterwards gives the first picture without waiting for a change.
    connect(m_controller, &RecentItemsController::changed, this, &RecentItemsView::render);
    render();
}

RecentItemsView::~RecentItemsView() = default;

// The buttons and menu entries read m_services when they are used, so new services apply from the
// next click. A detail page already open was handed the earlier ones by openItem() and is not told
// here; a save already started likewise keeps the function it was given.
void RecentItemsView::setServices(Services services)
{
    m_services = std::move(services);
}

// Builds two nested stacks. The outer one, m_content, switches between the empty state and the
// list page; the inner one, m_listOrEmpty, switches between the rows and the notice for a filter
// without matches, so the chips above it stay in reach. Which page shows is left to render().
QWidget* RecentItemsView::buildMainPage()
{
    auto* page = WidgetStyle::namedWidget(QStringLiteral("recent-main"), nullptr);
    auto* column = WidgetStyle::columnLayout(page, 0);

    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(20, 12, 20, 4);
    auto* title = new QLabel(AppLocalization::string(QStringLiteral("recent.title")), page);
    title->setObjectName(QStringLiteral("recent-title"));
    title->setFont(AppFont::font(20, QFont::Bold));
    title->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::ink().name()));
    toolbar->addWidget(title);
    toolbar->addStretch(1);
    // Has no caption yet: render() writes "select" or "done" according to the mode.
    m_selectButton = borderedButton(QStringLiteral("recent-select-button"), QString(), QString(), page);
    connect(m_selectButton, &QPushButton::clicked, this,
            [this] { m_controller->setSelecting(!m_controller->isSelecting()); });
    toolbar->addWidget(m_selectButton);
    column->addLayout(toolbar);

    m_content = new QStackedWidget(page);
    column->addWidget(m_content, 1);

    // Nothing listed: the empty state with its quick tools.
    auto* emptyScroll = new QScrollArea(m_content);
    emptyScroll->setWidgetResizable(true);
    emptyScroll->setFrameShape(QFrame::NoFrame);
    auto* empty = new RecentEmptyStateView;
    connect(empty, &RecentEmptyStateView::toolRequested, this, &RecentItemsView::openQuickTool);
    emptyScroll->setWidget(empty);
    m_emptyPage = emptyScroll;
    m_content->addWidget(m_emptyPage);

    // The list: storage card, chips, batch actions, then the rows (or the empty filter).
    m_listPage = new QWidget(m_content);
    auto* listColumn = WidgetStyle::columnLayout(m_listPage, 14, {20, 8, 20, 0});
    m_summary = new StorageSummaryView(m_listPage);
    listColumn->addWidget(m_summary);
    auto* chips = WidgetStyle::rowLayout(nullptr, 8, {2, 2, 2, 2});
    // Each handler captures its category by value, because the loop variable is gone by the time a
    // chip is clicked. Clicking does not mark the chip itself; the mark comes back through the
    // controller and render().
    for (ProcessedFileCategory category : ProcessedFileCategories::allCases()) {
        auto* chip = new RecentFilterChip(category, m_listPage);
        connect(chip, &RecentFilterChip::clicked, this, [this, category] { m_controller->setFilter(category); });
        chips->addWidget(chip);
        m_chips.append(chip);
    }
    chips->addStretch(1);
    listColumn->addLayout(chips);
    m_selectionActions = buildSelectionActions();
    listColumn->addWidget(m_selectionActions);

    m_listOrEmpty = new QStackedWidget(m_listPage);
    m_list = new QListView(m_listOrEmpty);
    m_list->setObjectName(QStringLiteral("recent-list"));
    m_list->setAccessibleName(AppLocalization::string(QStringLiteral("recent.title")));
    m_list->setModel(m_model);
    auto* rowDelegate = new RecentFileRow(m_controller, m_list);
    m_list->setItemDelegate(rowDelegate);
    // Lets the view measure one row and use that height for all, which keeps long histories quick
    // to lay out. It holds only while the delegate gives each row the same size.
    m_list->setUniformItemSizes(true);
    m_list->setFrameShape(QFrame::NoFrame);
    // The view's own selection is switched off because the selected paths live in the controller,
    // where they outlast a model reset or a change of filter. The view still has a current index,
    // and eventFilter() relies on it for the keyboard.
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setMouseTracking(true);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setCursor(Qt::PointingHandCursor);
    connect(rowDelegate, &RecentFileRow::activated, this, &RecentItemsView::rowActivated);
    // The keyboard reaches the rows too: Return or Space acts as a click on the card, the
    // menu key opens the row's actions.
    m_list->installEventFilter(this);
    connect(rowDelegate, &RecentFileRow::contextMenuRequested, this,
            [this](const QModelIndex& index, const QPoint& position) {
                // The index may no longer stand for a record, in which case the model gives null
                // and no menu opens.
                if (const ProcessedItemPtr item = m_model->item(index)) {
                    QMenu* menu = createActionsMenu(item, this);
                    // popup() returns at once, so nobody here can delete the menu afterwards.
                    // Without this attribute each opened menu would stay a child of the view until
                    // the view itself is destroyed.
                    menu->setAttribute(Qt::WA_DeleteOnClose);
                    menu->popup(position);
                }
            });
    m_listOrEmpty->addWidget(m_list);
    m_emptyFilter = new RecentEmptyFilterView(m_listOrEmpty);
    connect(m_emptyFilter, &RecentEmptyFilterView::viewAllRequested, this,
            [this] { m_controller->setFilter(ProcessedFileCategory::All); });
    m_listOrEmpty->addWidget(m_emptyFilter);
    listColumn->addWidget(m_listOrEmpty, 1);
    m_content->addWidget(m_listPage);
    return page;
}

// The select-all and delete buttons start without text because their captions depend on the
// selection and are written by render(). The handlers ask the controller for the selection at the
// moment of the click, so they hold no copy that could go stale.
QWidget* RecentItemsView::buildSelectionActions()
{
    auto* row = WidgetStyle::namedWidget(QStringLiteral("recent-selection-actions"), m_listPage);
    auto* layout = WidgetStyle::rowLayout(row, 10);
    m_selectAll = borderedButton(QStringLiteral("recent-select-all"), QString(), QString(), row);
    connect(m_selectAll, &QPushButton::clicked, this, [this] { m_controller->toggleSelectAll(); });
    m_batchSave = borderedButton(QStringLiteral("recent-batch-save"),
                                 AppLocalization::string(QStringLiteral("recent.save-to-photos")),
                                 QStringLiteral("photo.badge.arrow.down"), row);
    connect(m_batchSave, &QPushButton::clicked, this, [this] { saveToPhotos(m_controller->selectedMediaItems()); });
    m_batchShare = borderedButton(QStringLiteral("recent-batch-share"),
                                  AppLocalization::string(QStringLiteral("recent.batch-share")),
                                  QStringLiteral("square.and.arrow.up"), row);
    connect(m_batchShare, &QPushButton::clicked, this,
            [this] { m_services.share(m_batchShare, pathsOf(m_controller->selectedItems())); });
    m_batchReveal =
        borderedButton(QStringLiteral("recent-batch-reveal"),
                       AppLocalization::string(QStringLiteral("result.reveal-finder")), QStringLiteral("folder"), row);
    // Reveals one file only, the first selected in list order. The selection spans filters, so
    // that file need not be among the rows now shown.
    connect(m_batchReveal, &QPushButton::clicked, this, [this] {
        const QList<ProcessedItemPtr> selected = m_controller->selectedItems();
        if (!selected.isEmpty())
            m_services.reveal(selected.first()->filePath());
    });
    m_batchDelete = borderedButton(QStringLiteral("recent-batch-delete"), QString(), QStringLiteral("trash"), row);
    connect(m_batchDelete, &QPushButton::clicked, this, [this] { requestDeletion(m_controller->selectedItems()); });
    layout->addWidget(m_selectAll);
    layout->addStretch(1);
    layout->addWidget(m_batchSave);
    layout->addWidget(m_batchShare);
    layout->addWidget(m_batchReveal);
    layout->addWidget(m_batchDelete);
    return row;
}

// Sets the widgets from the controller's state and changes nothing in the controller, so it can
// run after any change and as often as needed. New state that the screen should show belongs here
// rather than in the click handlers.
void RecentItemsView::render()
{
    RecentItemsController& c = *m_controller;
    // Asks for available records, not filtered ones. With 5 files and a filter that matches none,
    // the list page stays up with its chips and only the inner stack shows the empty notice; the
    // empty state with its quick tools appears only when no file is left at all.
    const bool hasFiles = !c.availableItems().isEmpty();
    m_content->setCurrentWidget(hasFiles ? m_listPage : m_emptyPage);
    m_selectButton->setText(ButtonText::escaped(
        AppLocalization::string(c.isSelecting() ? QStringLiteral("recent.done") : QStringLiteral("recent.select"))));
    m_summary->setSummary(c.storageSummary());
    for (RecentFilterChip* chip : std::as_const(m_chips))
        chip->setState(c.count(chip->category()), chip->category() == c.filter());

    // The captions and buttons of this row are brought up to date only while it is visible;
    // entering selection mode changes the controller's state and so comes through here again.
    m_selectionActions->setVisible(c.isSelecting());
    if (c.isSelecting()) {
        const QList<ProcessedItemPtr> selected = c.selectedItems();
        m_selectAll->setText(ButtonText::escaped(AppLocalization::string(
            c.selectsExactlyFiltered() ? QStringLiteral("recent.deselect-all") : QStringLiteral("recent.select-all"))));
        m_batchSave->setVisible(!c.selectedMediaItems().isEmpty());
        m_batchShare->setVisible(!selected.isEmpty());
        m_batchReveal->setVisible(!selected.isEmpty());
        // Delete stays in place but disabled when nothing is selected, while share and reveal
        // disappear. Save depends on the selected pictures and videos alone, so a selection of
        // other files hides it.
        m_batchDelete->setEnabled(!selected.isEmpty());
        m_batchDelete->setText(ButtonText::escaped(
            AppLocalization::format(QStringLiteral("recent.delete-items.format"), {int(selected.size())})));
    }
    if (c.filteredItems().isEmpty()) {
        m_emptyFilter->setCategory(c.filter());
        m_listOrEmpty->setCurrentWidget(m_emptyFilter);
    } else {
        m_listOrEmpty->setCurrentWidget(m_list);
    }
    // The delegate works with the controller as well as the model, so the mode or the selection
    // can change while the rows stay the same. This asks for a repaint of the visible rows in that
    // case.
    m_list->viewport()->update();
}

// The prune returns 0 not only when nothing was gone but also when it failed or the output folder
// is missing. The explicit refresh covers these cases, so the list matches the disk each time the
// screen appears.
void RecentItemsView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Records whose file has gone are hidden already; drop them from the history now.
    // A prune that removed records has re-read the history already.
    if (m_controller->removeUnavailableItems() == 0)
        m_controller->refresh();
}

// The toast floats over the pages outside any layout, so nothing but this call keeps it centred
// when the size changes.
void RecentItemsView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeToast();
}

// Handles keys and the menu key before the list view sees them; returning true stops the view from
// acting on them too. With no current row, and for any other event, the default handling applies.
// A context menu asked for with the mouse is let through, since the delegate reports that one by
// its own signal.
bool RecentItemsView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_list)
        return QWidget::eventFilter(watched, event);
    const QModelIndex current = m_list->currentIndex();
    // The row's rectangle is in viewport coordinates and menus need screen coordinates. Its lower
    // left corner is used, so a menu opened by keyboard appears at the row and not at the pointer.
    const QRect rowRect = m_list->visualRect(current);
    const QPoint anchor = m_list->viewport()->mapToGlobal(rowRect.bottomLeft());
    if (event->type() == QEvent::KeyPress && current.isValid()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            rowActivated(current, RecentFileRow::Part::Card, anchor);
            return true;
        }
    }
    if (event->type() == QEvent::ContextMenu && current.isValid()
        && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Keyboard) {
        rowActivated(current, RecentFileRow::Part::More, anchor);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Mouse clicks from the delegate and keys from eventFilter() meet here, so both act alike. An
// index without a record is ignored. The anchor, a screen position, matters only for the actions
// menu.
void RecentItemsView::rowActivated(const QModelIndex& index, RecentFileRow::Part part, const QPoint& anchor)
{
    const ProcessedItemPtr item = m_model->item(index);
    if (!item)
        return;
    switch (part) {
    case RecentFileRow::Part::Card:
        // In selection mode the whole card acts as its check box; otherwise it opens the stored
        // result.
        if (m_controller->isSelecting())
            m_controller->toggleSelection(item->filePath());
        else
            openItem(item);
        break;
    case RecentFileRow::Part::Check:
        m_controller->toggleSelection(item->filePath());
        break;
    case RecentFileRow::Part::Reveal:
        m_services.reveal(item->filePath());
        break;
    case RecentFileRow::Part::Share:
        m_services.share(m_list, {item->filePath()});
        break;
    case RecentFileRow::Part::More: {
        QMenu* menu = createActionsMenu(item, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(anchor);
        break;
    }
    case RecentFileRow::Part::None:
        break;
    }
}

// Builds the menu without showing it; the caller sets its lifetime and opens it. The actions run
// after this function has returned, so they capture the record by value, and they are connected
// with this view as context, so none of them runs once the view is gone.
QMenu* RecentItemsView::createActionsMenu(const ProcessedItemPtr& item, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("recent-actions-menu"));
    const QColor ink = AppTheme::ink();
    // Takes the object name, the key of the text, the symbol and the action, in that order. It
    // captures local variables by reference and therefore must not be kept beyond this function;
    // the action is moved into the connection, which does outlive it.
    auto add = [&](const QString& name, const QString& key, const QString& symbol, std::function<void()> action) {
        QAction* entry =
            menu->addAction(SymbolImage::icon(symbol, ink), ButtonText::escaped(AppLocalization::string(key)));
        entry->setObjectName(name);
        connect(entry, &QAction::triggered, this, std::move(action));
        return entry;
    };
    QPointer<RecentItemsView> self(this);
    add(QStringLiteral("recent-action-reveal"), QStringLiteral("result.reveal-finder"), QStringLiteral("folder"),
        [this, item] { m_services.reveal(item->filePath()); });
    if (item->isMediaFile())
        add(QStringLiteral("recent-action-save"), QStringLiteral("recent.save-to-photos"),
            QStringLiteral("photo.badge.arrow.down"), [this, item] { saveToPhotos({item}); });
    // The list is passed as the widget, not the menu, because the menu closes when an entry is
    // chosen.
    add(QStringLiteral("recent-action-share"), QStringLiteral("result.share"), QStringLiteral("square.and.arrow.up"),
        [this, item] { m_services.share(m_list, {item->filePath()}); });
    add(QStringLiteral("recent-action-rename"), QStringLiteral("recent.rename"), QStringLiteral("pencil"),
        [this, item] { startRenaming(item); });
    add(QStringLiteral("recent-action-copy"), QStringLiteral("recent.copy-filename"), QStringLiteral("doc.on.doc"),
        [this, item] {
            QGuiApplication::clipboard()->setText(item->fileName());
            showToast(AppLocalization::string(QStringLiteral("recent.copied-filename")));
        });
    menu->addSeparator();
    QAction* remove = add(QStringLiteral("recent-action-delete"), QStringLiteral("recent.delete-file"),
                          QStringLiteral("trash"), [this, item] { requestDeletion({item}); });
    // The helper tints every icon with the ink colour, so the red one for deleting is put in
    // afterwards.
    remove->setIcon(SymbolImage::icon(QStringLiteral("trash"), AppTheme::systemRed()));
    return menu;
}

// Only one page can be pushed at a time: an open one is popped first, with all that popPage()
// does, including clearing the quick tool's ID and refreshing the history. The container takes the
// page as its child through the layout, and popPage() later deletes it, so the caller must not.
void RecentItemsView::pushPage(QWidget* page, const QString& title)
{
    if (m_pushed)
        popPage();
    m_pushed = page;
    m_pushedTitle->setText(title);
    static_cast<QVBoxLayout*>(m_pushedContainer->layout())->addWidget(page, 1);
    m_pages->setCurrentWidget(m_pushedContainer);
}

// Serves the back button, Escape and pushPage(). With nothing pushed it still returns to the main
// page and refreshes, which does no harm to the state.
void RecentItemsView::popPage()
{
    // Deletion is put off to the event loop because Escape can arrive here while a control inside
    // the page is still handling the key; deleting it at once would destroy that control under its
    // own event.
    if (m_pushed)
        m_pushed->deleteLater();
    m_pushed = nullptr;
    m_activeQuickToolID.reset();
    m_pages->setCurrentIndex(0);
    // Changing pages inside the stack sends this view no show event, so showEvent() does not run.
    // Files made or removed on the pushed page would be missed without this call.
    m_controller->refresh();
}

void RecentItemsView::openItem(const ProcessedItemPtr& item)
{
    auto* detail = new StoredResultDetailView(item, m_pushedContainer);
    detail->setCardServices(m_services);
    pushPage(detail, detail->navigationTitle());
}

// An ID without a definition gives an empty title, but the page from the router is pushed all the
// same.
void RecentItemsView::openQuickTool(const QString& toolID)
{
    m_activeQuickToolID = toolID;
    const auto entry = ToolDefinition::lookup(toolID);
    QWidget* page = ToolDestinationRouter::destination(toolID, m_pushedContainer);
    pushPage(page, entry ? AppLocalization::string(entry->titleKey) : QString());
    m_activeQuickToolID = toolID; // pushPage pops the previous page, which clears it
    // The keyboard starts on the tool's first control, as when a tool opens from Home or a
    // gallery; a screen whose list still loads takes it once its first control is there.
    if (isVisible()) {
        // A layout shows a newly added child only later, and a hidden widget cannot take the
        // keyboard focus. Showing the page now lets the search for a first control succeed at
        // once.
        page->show();
        if (!KeyboardAccess::focusFirstControl(page)) {
            m_backButton->setFocus(Qt::OtherFocusReason);
            KeyboardAccess::focusFirstControlOnceShown(page, m_backButton);
        }
    }
}

// Opens the prompt without blocking, so the result comes by signal. That signal is sent only when
// the prompt is accepted; cancelling changes nothing. The prompt deletes itself on closing.
void RecentItemsView::startRenaming(const ProcessedItemPtr& item)
{
    auto* prompt = new QInputDialog(this);
    prompt->setObjectName(QStringLiteral("recent-rename-prompt"));
    prompt->setAttribute(Qt::WA_DeleteOnClose);
    prompt->setWindowTitle(AppLocalization::string(QStringLiteral("recent.rename-title")));
    prompt->setLabelText(AppLocalization::string(QStringLiteral("recent.rename-title")));
    prompt->setTextValue(item->fileName());
    prompt->setOkButtonText(ButtonText::escaped(AppLocalization::string(QStringLiteral("recent.rename-confirm"))));
    prompt->setCancelButtonText(ButtonText::escaped(AppLocalization::string(QStringLiteral("common.cancel"))));
    // The input dialog offers no call for a placeholder, so its line edit is looked up; if there
    // is none, only the hint is lost.
    if (auto* field = prompt->findChild<QLineEdit*>())
        field->setPlaceholderText(AppLocalization::string(QStringLiteral("recent.rename-prompt")));
    connect(prompt, &QInputDialog::textValueSelected, this,
            [this, item](const QString& text) { applyRename(item, text); });
    prompt->open();
}

// Passes the text on as it was typed, without checking it here; a name that cannot be used comes
// back as an exception. The return in the handler keeps the success toast from following an error.
void RecentItemsView::applyRename(const ProcessedItemPtr& item, const QString& newName)
{
    try {
        m_controller->rename(item, newName);
    } catch (const ProcessingError& error) {
        showError(error);
        return;
    }
    showToast(AppLocalization::string(QStringLiteral("recent.rename-success")));
}

// Deletes nothing itself. The controller remembers the paths, and the dialog's destructive button
// then calls deletePendingItems(), which works on those paths even if the selection has changed
// meanwhile. An empty list is refused by the controller, and no dialog opens.
void RecentItemsView::requestDeletion(const QList<ProcessedItemPtr>& items)
{
    if (!m_controller->requestDeletion(items))
        return;
    auto* confirm = new QMessageBox(this);
    confirm->setObjectName(QStringLiteral("recent-delete-confirmation"));
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    confirm->setIcon(QMessageBox::Warning);
    confirm->setWindowTitle(AppLocalization::string(QStringLiteral("recent.delete-confirm-title")));
    confirm->setText(AppLocalization::string(QStringLiteral("recent.delete-confirm-title")));
    confirm->setInformativeText(AppLocalization::string(QStringLiteral("recent.delete-confirm-msg")));
    // Counts pending paths, not records: two records of one file make a count of 1.
    QPushButton* destroy = confirm->addButton(
        ButtonText::escaped(AppLocalization::format(QStringLiteral("recent.delete-items.format"),
                                                    {int(m_controller->pendingDeletionPaths().size())})),
        QMessageBox::DestructiveRole);
    destroy->setObjectName(QStringLiteral("recent-delete-confirm-button"));
    QPushButton* cancel = confirm->addButton(
        ButtonText::escaped(AppLocalization::string(QStringLiteral("common.cancel"))), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("recent-delete-cancel-button"));
    // Makes Return choose cancel, so a file is never deleted by confirming out of habit.
    confirm->setDefaultButton(cancel);
    connect(destroy, &QPushButton::clicked, this, &RecentItemsView::deletePendingItems);
    confirm->open();
}

// Success needs no message, since the controller's changed() takes the rows off the screen.
void RecentItemsView::deletePendingItems()
{
    try {
        m_controller->deletePendingItems();
    } catch (const ProcessingError& error) {
        showError(error);
    }
}

// Keeps the error in m_error until the callback clears it. The callback holds a guarded pointer,
// so it does nothing if the view has been destroyed before it runs.
void RecentItemsView::showError(const ProcessingError& error)
{
    m_error = error;
    QPointer<RecentItemsView> self(this);
    ProcessingErrorView::present(this, error, [self] {
        if (self)
            self->m_error.reset();
    });
}

void RecentItemsView::saveToPhotos(const QList<ProcessedItemPtr>& items)
{
    // The files are saved on a worker; the screen may be gone when it ends.
    auto* watcher = new QFutureWatcher<int>(this);
    // The watcher is a child of the view, so closing the screen during a save destroys it and this
    // handler never runs, though the worker may go on.
    connect(watcher, &QFutureWatcher<int>::finished, this, [this, watcher] {
        const int saved = watcher->result();
        watcher->deleteLater();
        // One saved file is enough for success: if 1 of 3 is saved, the success toast appears and
        // the selection is emptied. Only a count of 0 is shown as a failure, and then the
        // selection stays for another try.
        if (saved >= 1) {
            showToast(AppLocalization::string(QStringLiteral("recent.save-to-photos-success")));
            if (m_controller->isSelecting())
                m_controller->setSelectedFilePaths({});
        } else {
            showToast(AppLocalization::string(QStringLiteral("recent.save-to-photos-failed")));
        }
        Q_EMIT saveFinished(saved);
    });
    // The future is set last, after the handler is connected, so that a save which finishes at
    // once is not missed.
    watcher->setFuture(RecentItemsController::saveMediaToPhotos(items, m_services.save));
}

void RecentItemsView::showToast(const QString& message)
{
    m_toastMessage = message;
    m_toast->setMessage(message);
    // Comes after setMessage() because the position is worked out from the toast's own size.
    placeToast();
    m_toast->show();
    m_toast->raise();
    // Each toast hides itself after two seconds unless a different one replaced it.
    QPointer<RecentItemsView> self(this);
    // Compares messages to see whether its toast is still the current one. With A shown at 0 s and
    // B at 1 s, A's timer fires at 2 s, finds B and leaves it; B's own timer hides it at 3 s.
    QTimer::singleShot(2000, this, [self, message] {
        if (self && self->m_toastMessage == message) {
            self->m_toastMessage.reset();
            self->m_toast->hide();
        }
    });
}

void RecentItemsView::placeToast()
{
    if (!m_toast)
        return;
    // The capsule, not its shadow, stands 24 above the bottom edge.
    const QRect capsule = m_toast->capsuleRect();
    // QRect's bottom() is the last row inside the rectangle, hence the extra 1. In a view 600 high
    // with a capsule whose bottom is 49, the toast goes to y = 526; the capsule's last row is then
    // 575, which leaves rows 576 to 599, exactly 24, below it.
    m_toast->move((width() - m_toast->width()) / 2, height() - 24 - capsule.bottom() - 1);
}
