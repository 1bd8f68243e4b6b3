/*
 * Builds the window's content: a splitter with the sidebar in one column and a single replaceable
 * page under a toolbar in the other. Two values decide the page: m_selected, the stored
 * destination, and m_activeToolID, which when set puts a tool's page in its place. Sidebar
 * choices, page requests, notifications and Escape change one or both and then call showPage(),
 * which drops the old page and builds a new one. The search text is kept here too, so a gallery
 * built later starts out filtered.
 */
#include "Features/Home/MacDesktopRootView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/MacHomeDashboardView.h"
#include "Features/Home/MacLanguageSwitcherMenu.h"
#include "Features/Home/MacSidebarView.h"
#include "Features/Home/MacToolGalleryView.h"
#include "Features/Home/MacToolPageView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Shared/AppTheme.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The detail column's background: the grouped background of full pages.
class DetailColumn : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), AppTheme::canvas());
    }
};

} // namespace

// Keeps the order of macRelease() and drops tools not marked available. The sidebar, the galleries
// and the dashboard are all given this list, so a tool left out here is missing from each of them.
QList<ToolDefinition> MacDesktopRootView::allTools()
{
    QList<ToolDefinition> tools;
    for (const ToolDefinition& t : ToolDefinition::macRelease())
        if (t.isAvailable)
            tools.append(t);
    return tools;
}

const QSet<QString>& MacDesktopRootView::newToolIDs()
{
    static const QSet<QString> ids{QStringLiteral("video-to-gif"), QStringLiteral("disk-duplicate-finder"),
                                   QStringLiteral("text-diff"), QStringLiteral("app-icon-generator")};
    return ids;
}

namespace {
constexpr int kSidebarIdealWidth = 270;
constexpr int kSplitHandleWidth = 1;
} // namespace

// At this width the sidebar's 270 and the handle's 1 leave the detail column exactly
// pageWidthFor(2).
QSize MacDesktopRootView::defaultWindowSize()
{
    return QSize(kSidebarIdealWidth + kSplitHandleWidth + MacToolGalleryView::pageWidthFor(2), 780);
}

MacDesktopRootView::MacDesktopRootView(QWidget* parent) : QWidget(parent), m_selected(MacSidebarDestination::stored())
{
    setObjectName(QStringLiteral("root-view"));
    setMinimumSize(960, 640);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("root-split"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(kSplitHandleWidth);
    split->setStyleSheet(QStringLiteral("QSplitter::handle { background: rgba(0,0,0,0.10); }"));
    layout->addWidget(split);

    m_sidebar = new MacSidebarView(allTools(), split);
    m_sidebar->setMinimumWidth(240);
    m_sidebar->setMaximumWidth(320);
    split->addWidget(m_sidebar);

    auto* detail = new DetailColumn(split);
    detail->setObjectName(QStringLiteral("detail-column"));
    auto* detailLayout = new QVBoxLayout(detail);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    detailLayout->setSpacing(0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 4);
    toolbar->addStretch(1);
    toolbar->addWidget(new MacLanguageSwitcherMenu(detail));
    detailLayout->addLayout(toolbar);
    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    detailLayout->addLayout(m_pageHost, 1);
    split->addWidget(detail);
    // With stretch 0 against 1, width gained by enlarging the window goes to the detail column,
    // while the sidebar keeps its own within 240 to 320.
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({kSidebarIdealWidth, 900});

    connect(m_sidebar, &MacSidebarView::destinationChosen, this, &MacDesktopRootView::selectDestination);
    connect(m_sidebar, &MacSidebarView::searchTextChanged, this, &MacDesktopRootView::setSearchText);
    connect(&NotificationHub::shared(), &NotificationHub::posted, this, &MacDesktopRootView::handleNotification);

    // Works wherever the focus is in the window, but starts disabled: showPage() enables it only
    // while a tool is open, so Escape is otherwise left to other widgets.
    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &MacDesktopRootView::closeTool);

    // Set directly rather than through selectDestination(), which would store again the value just
    // read.
    m_sidebar->setSelectedDestination(m_selected);
    showPage();
}

// The active tool is cleared before showPage(), which would otherwise show the tool instead of the
// destination. Choosing the destination already selected still closes an open tool and builds a
// fresh page.
void MacDesktopRootView::selectDestination(const MacSidebarDestination& destination)
{
    m_selected = destination;
    m_selected.store();
    m_activeToolID.reset();
    m_sidebar->setSelectedDestination(m_selected);
    showPage();
}

// The system monitor has a destination of its own, so a request for it moves the selection, which
// is also stored, instead of opening a tool page with a back bar. Requests from the dashboard and
// from notifications come through here; a gallery calls openTool() directly.
void MacDesktopRootView::openToolByRule(const QString& toolID)
{
    if (toolID == u"mac-system-monitor") {
        selectDestination(MacSidebarDestination::systemMonitor());
        return;
    }
    openTool(toolID);
}

// Leaves m_selected alone, so closing the tool returns to the destination it was opened from.
void MacDesktopRootView::openTool(const QString& toolID)
{
    m_activeToolID = toolID;
    showPage();
}

void MacDesktopRootView::closeTool()
{
    if (!m_activeToolID)
        return;
    m_activeToolID.reset();
    showPage();
}

void MacDesktopRootView::setSearchText(const QString& text)
{
    // Also ends the round trip when the setText() below makes the field report its change:
    // m_searchText already holds that text by then.
    if (m_searchText == text)
        return;
    m_searchText = text;
    if (m_sidebar->searchField()->text() != text)
        m_sidebar->searchField()->setText(text);
    // Typing brings the page, and with it a filtered gallery, back into view.
    if (!text.isEmpty() && m_activeToolID) {
        // closeTool() rebuilds the page, and a gallery takes m_searchText in its constructor, so
        // no further call is needed. Emptying the field while a tool is open leaves the tool in
        // place and only records the empty text.
        closeTool();
        return;
    }
    if (m_gallery)
        m_gallery->setSearchText(text);
}

void MacDesktopRootView::handleNotification(const QString& name, const QVariant& object)
{
    // A payload that isn't a QString is ignored rather than converted, so a number is never taken
    // for a tool id.
    if (name != Notifications::OpenTool || object.typeId() != QMetaType::QString)
        return;
    openToolByRule(object.toString());
}

// Categories share one kind, so the name carries the category's id as well. Only for that kind is
// toolCategory() dereferenced.
QString MacDesktopRootView::pageObjectName() const
{
    if (m_selected.kind() == MacSidebarDestination::Kind::Category)
        return QStringLiteral("page-category-") + ToolCategories::id(*m_selected.toolCategory());
    return QStringLiteral("page-") + m_selected.rawString();
}

QWidget* MacDesktopRootView::makeDestinationPage()
{
    using K = MacSidebarDestination::Kind;
    const auto onSelectTool = [this](const QString& id) { openTool(id); };
    switch (m_selected.kind()) {
    case K::AllTools: {
        // The subtitle's count is that of all available tools, whatever the search text.
        const QList<ToolDefinition> tools = allTools();
        auto* gallery = new MacToolGalleryView(
            AppLocalization::string(QStringLiteral("mac.all-tools")),
            AppLocalization::format(QStringLiteral("mac.all-tools.subtitle"), {int(tools.size())}),
            QStringLiteral("square.grid.2x2.fill"), m_selected.iconGradient(), tools, m_searchText, onSelectTool,
            newToolIDs());
        // Remembered so that later typing filters this gallery in place instead of rebuilding the
        // page.
        m_gallery = gallery;
        return gallery;
    }
    case K::Category: {
        const ToolCategory c = *m_selected.toolCategory();
        QList<ToolDefinition> tools;
        for (const ToolDefinition& t : allTools())
            if (t.category == c)
                tools.append(t);
        auto* gallery = new MacToolGalleryView(ToolCategories::title(c), ToolCategories::subtitle(c),
                                               m_selected.symbol(), m_selected.iconGradient(), tools, m_searchText,
                                               onSelectTool, newToolIDs());
        m_gallery = gallery;
        return gallery;
    }
    case K::SystemMonitor: return ToolDestinationRouter::destination(QStringLiteral("mac-system-monitor"));
    case K::Recent: return ToolDestinationRouter::destination(QStringLiteral("recent"));
    case K::Settings: return ToolDestinationRouter::destination(QStringLiteral("settings"));
    case K::HomeDashboard: {
        auto* home = new MacHomeDashboardView(allTools());
        // The page that asks is replaced by the answer; it is released later, not inside its click.
        connect(home, &MacHomeDashboardView::toolRequested, this, &MacDesktopRootView::openToolByRule);
        connect(home, &MacHomeDashboardView::destinationRequested, this, &MacDesktopRootView::selectDestination);
        return home;
    }
    }
    // Reached only if the kind matches none of the cases, so the caller still gets a widget for
    // its layout.
    return ToolDestinationRouter::placeholder();
}

void MacDesktopRootView::showPage()
{
    if (m_page) {
        m_pageHost->removeWidget(m_page);
        // The call may come from a signal of this very page, such as its back button, so deletion
        // waits for the event loop. Until then the page still exists, and hide() keeps it from
        // showing beside its successor.
        m_page->deleteLater();
        m_page->hide();
    }
    // The old gallery outlives this call until its deferred deletion; without the reset, search
    // text could still be sent to it when the new page has no gallery.
    m_gallery.clear();
    m_escape->setEnabled(m_activeToolID.has_value());

    QWidget* page = nullptr;
    if (m_activeToolID) {
        const QString label = AppLocalization::format(QStringLiteral("mac.back-to.format"), {m_selected.title()});
        auto* toolPage = new MacToolPageView(*m_activeToolID, label);
        connect(toolPage, &MacToolPageView::backRequested, this, &MacDesktopRootView::closeTool);
        page = toolPage;
    } else {
        // Every destination page sits in a holder named after the destination, so the
        // page in view can be told apart whatever screen it holds.
        page = new QWidget;
        page->setObjectName(pageObjectName());
        auto* holder = new QVBoxLayout(page);
        holder->setContentsMargins(0, 0, 0, 0);
        // The layout makes the screen a child of the holder, so deleting the holder on the next
        // change deletes the screen too.
        holder->addWidget(makeDestinationPage());
    }
    m_page = page;
    m_pageHost->addWidget(page);
}
