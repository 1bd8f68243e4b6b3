#include "Features/Home/DesktopRootView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Core/Models/ToolDescriptor.h"
#include "Core/Services/RunNotices.h"
#include "Features/Home/HomeDashboardView.h"
#include "Features/Home/LanguageSwitcherMenu.h"
#include "Features/Home/SidebarItemButton.h"
#include "Features/Home/SidebarView.h"
#include "Features/Home/ToolGalleryFilter.h"
#include "Features/Home/ToolGalleryView.h"
#include "Features/Home/ToolPageView.h"
#include "Features/ToolDestinationRouter.h"
#include "Platform/Notifications/NotificationHub.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QShowEvent>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QScopeGuard>
#include <QPainter>
#include <QShortcut>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The pages whose screens the router builds, by the router's id.
constexpr EnumText<SidebarDestination::Kind> routedDestinationIds[] = {
    {SidebarDestination::Kind::SystemMonitor, u"mac-system-monitor"},
    {SidebarDestination::Kind::Recent, u"recent"},
    {SidebarDestination::Kind::Settings, u"settings"},
};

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

// The line between the sidebar and the page, painted: a style sheet on the splitter would put
// every widget of the window under the style sheet engine, which makes building and laying
// out each page several times slower.
class SplitHandle : public QSplitterHandle {
public:
    using QSplitterHandle::QSplitterHandle;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 26)); // black at 10 %
    }
};

class RootSplitter : public QSplitter {
public:
    using QSplitter::QSplitter;

protected:
    QSplitterHandle* createHandle() override { return new SplitHandle(orientation(), this); }
};

} // namespace

QList<ToolDefinition> DesktopRootView::allTools()
{
    return ToolDefinition::windowCatalogue(&ToolDestinationRouter::hasScreen);
}

const QSet<QString>& DesktopRootView::newToolIDs()
{
    static const QSet<QString> ids = [] {
        const QStringList list = ToolDescriptors::newIds();
        return QSet<QString>(list.begin(), list.end());
    }();
    return ids;
}

namespace {
constexpr int kSidebarIdealWidth = 270;
constexpr int kSplitHandleWidth = 1;
} // namespace

QSize DesktopRootView::defaultWindowSize()
{
    return QSize(kSidebarIdealWidth + kSplitHandleWidth + ToolGalleryView::pageWidthFor(2), 780);
}

DesktopRootView::DesktopRootView(QWidget* parent) : QWidget(parent), m_selected(SidebarDestination::stored())
{
    setObjectName(QStringLiteral("root-view"));
    setMinimumSize(960, 640);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* split = new RootSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("root-split"));
    split->setChildrenCollapsible(false);
    split->setHandleWidth(kSplitHandleWidth);
    layout->addWidget(split);

    m_sidebar = new SidebarView(allTools(), split);
    m_sidebar->setMinimumWidth(240);
    m_sidebar->setMaximumWidth(320);
    split->addWidget(m_sidebar);

    auto* detail = new DetailColumn(split);
    detail->setObjectName(QStringLiteral("detail-column"));
    auto* detailLayout = WidgetStyle::columnLayout(detail, 0);
    auto* toolbar = new QHBoxLayout;
    toolbar->setContentsMargins(16, 8, 16, 4);
    toolbar->addStretch(1);
    toolbar->addWidget(new LanguageSwitcherMenu(detail));
    detailLayout->addLayout(toolbar);
    m_pageHost = new QVBoxLayout;
    m_pageHost->setContentsMargins(0, 0, 0, 0);
    detailLayout->addLayout(m_pageHost, 1);
    split->addWidget(detail);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setSizes({kSidebarIdealWidth, 900});

    connect(m_sidebar, &SidebarView::destinationChosen, this, &DesktopRootView::selectDestination);
    connect(m_sidebar, &SidebarView::searchTextChanged, this, &DesktopRootView::setSearchText);
    connect(m_sidebar, &SidebarView::searchSubmitted, this, &DesktopRootView::openFirstMatch);
    connect(m_sidebar, &SidebarView::searchLeftDownwards, this, &DesktopRootView::focusFirstMatch);
    connect(&NotificationHub::shared(), &NotificationHub::posted, this, &DesktopRootView::handleNotification);
    connect(&RunNotices::shared(), &RunNotices::recordNotSaved, this, &DesktopRootView::showRecordNotSaved);

    m_escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_escape->setContext(Qt::WindowShortcut);
    m_escape->setEnabled(false);
    connect(m_escape, &QShortcut::activated, this, &DesktopRootView::goBack);

    m_sidebar->setSelectedDestination(m_selected);
    showPage();
}

void DesktopRootView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The window opens with the keyboard on the chosen destination, not in the search field,
    // whose blinking cursor would repaint the idle window twice a second (Ctrl+F goes there).
    if (!m_focusPlaced && !event->spontaneous()) {
        m_focusPlaced = true;
        if (SidebarItemButton* row = m_sidebar->row(m_selected))
            row->setFocus(Qt::OtherFocusReason);
    }
}

void DesktopRootView::selectDestination(const SidebarDestination& destination)
{
    m_selected = destination;
    m_selected.store();
    m_activeToolID.reset();
    m_sidebar->setSelectedDestination(m_selected);
    showPage();
}

void DesktopRootView::openToolByRule(const QString& toolID)
{
    if (toolID == u"mac-system-monitor") {
        selectDestination(SidebarDestination::systemMonitor());
        // The keyboard goes with the page (from the search field, a Home card): onto its first
        // control, or onto its sidebar row until the page's first figures bring one.
        if (m_page && isVisible() && !KeyboardAccess::focusFirstControl(m_page)) {
            if (SidebarItemButton* row = m_sidebar->row(m_selected)) {
                row->setFocus(Qt::OtherFocusReason);
                KeyboardAccess::focusFirstControlOnceShown(m_page, row);
            }
        }
        return;
    }
    openTool(toolID);
}

void DesktopRootView::openTool(const QString& toolID)
{
    QWidget* focus = QApplication::focusWidget();
    m_openedFrom.clear();
    m_openedFromName.clear();
    if (focus && m_page && m_page->isAncestorOf(focus) && !m_activeToolID)
        m_openedFromName = focus->objectName();
    else if (focus && isAncestorOf(focus) && !(m_page && m_page->isAncestorOf(focus)))
        m_openedFrom = focus;
    m_activeToolID = toolID;
    showPage();
    // The keyboard starts on the tool's first control, not back in the sidebar.
    if (auto* toolPage = qobject_cast<ToolPageView*>(m_page.data()); toolPage && isVisible())
        if (!KeyboardAccess::focusFirstControl(toolPage->screen())) {
            // A list still loading: the keyboard waits on Back and moves on once it is there.
            toolPage->backButton()->setFocus(Qt::OtherFocusReason);
            KeyboardAccess::focusFirstControlOnceShown(toolPage->screen(), toolPage->backButton());
        }
}

void DesktopRootView::goBack()
{
    // A screen pushed on top of the tool goes first.
    if (auto* toolPage = qobject_cast<ToolPageView*>(m_page.data()); toolPage && toolPage->popScreen())
        return;
    closeTool();
}

void DesktopRootView::closeTool()
{
    leaveTool(true);
}

void DesktopRootView::leaveTool(bool restoreFocus)
{
    if (!m_activeToolID)
        return;
    m_activeToolID.reset();
    showPage();
    if (!restoreFocus || !isVisible())
        return;
    // Back to the card or row the tool was opened from.
    QWidget* target = m_openedFrom;
    if (!target && !m_openedFromName.isEmpty() && m_page)
        target = m_page->findChild<QWidget*>(m_openedFromName);
    if (!target || !target->isVisible() || !target->isEnabled())
        target = m_sidebar->row(m_selected);
    if (target)
        target->setFocus(Qt::OtherFocusReason);
}

QList<ToolDefinition> DesktopRootView::searchMatches() const
{
    return m_gallery ? m_gallery->shownTools() : ToolGalleryFilter::filteredTools(allTools(), m_searchText);
}

void DesktopRootView::openFirstMatch()
{
    if (m_searchText.trimmed().isEmpty())
        return;
    const QList<ToolDefinition> matches = searchMatches();
    if (!matches.isEmpty())
        openToolByRule(matches.first().id);
}

void DesktopRootView::focusFirstMatch()
{
    if (m_gallery)
        m_gallery->focusFirstCard();
}

void DesktopRootView::setSearchText(const QString& text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    if (m_sidebar->searchField()->text() != text)
        m_sidebar->searchField()->setText(text);
    // Typing brings the page, and with it a filtered gallery, back into view.
    if (!text.isEmpty() && m_activeToolID)
        leaveTool(false);
    // A page without a gallery (Home, Recent Items, Settings, the monitor) gives way to all the
    // tools, filtered, so the matches that Return and Down reach are the ones shown. The
    // chosen page stays the one kept for the next start.
    if (!text.trimmed().isEmpty() && !m_gallery) {
        m_selected = SidebarDestination::allTools();
        m_sidebar->setSelectedDestination(m_selected);
        showPage();
        return;
    }
    if (m_gallery)
        m_gallery->setSearchText(text);
}

void DesktopRootView::handleNotification(const QString& name, const QVariant& object)
{
    if (name != Notifications::OpenTool || object.typeId() != QMetaType::QString)
        return;
    openToolByRule(object.toString());
}

void DesktopRootView::showRecordNotSaved(const QString& message)
{
    // Not modal: the window stays usable; the note stays until it is read.
    auto* alert = new QMessageBox(QMessageBox::Warning, AppLocalization::string(QStringLiteral("recent.title")),
                                  message, QMessageBox::Ok, this);
    alert->setObjectName(QStringLiteral("record-not-saved-alert"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->open();
}

QString DesktopRootView::pageObjectName() const
{
    if (m_selected.kind() == SidebarDestination::Kind::Category)
        return QStringLiteral("page-category-") + ToolCategories::id(*m_selected.toolCategory());
    return QStringLiteral("page-") + m_selected.rawString();
}

QWidget* DesktopRootView::makeDestinationPage()
{
    using K = SidebarDestination::Kind;
    const auto onSelectTool = [this](const QString& id) { openTool(id); };
    switch (m_selected.kind()) {
    case K::AllTools: {
        const QList<ToolDefinition> tools = allTools();
        auto* gallery =
            new ToolGalleryView(AppLocalization::string(QStringLiteral("mac.all-tools")),
                                AppLocalization::format(QStringLiteral("mac.all-tools.subtitle"), {int(tools.size())}),
                                QStringLiteral("square.grid.2x2.fill"), m_selected.iconGradient(), tools, m_searchText,
                                onSelectTool, newToolIDs());
        m_gallery = gallery;
        return gallery;
    }
    case K::Category: {
        const ToolCategory c = *m_selected.toolCategory();
        QList<ToolDefinition> tools;
        for (const ToolDefinition& t : allTools())
            if (t.category == c)
                tools.append(t);
        auto* gallery = new ToolGalleryView(ToolCategories::title(c), ToolCategories::subtitle(c), m_selected.symbol(),
                                            m_selected.iconGradient(), tools, m_searchText, onSelectTool, newToolIDs());
        m_gallery = gallery;
        return gallery;
    }
    case K::SystemMonitor:
    case K::Recent:
    case K::Settings:
        return ToolDestinationRouter::destination(EnumTexts::text(routedDestinationIds, m_selected.kind()));
    case K::HomeDashboard: {
        auto* home = new HomeDashboardView(allTools());
        // The page that asks is replaced by the answer; it is released later, not inside its click.
        connect(home, &HomeDashboardView::toolRequested, this, &DesktopRootView::openToolByRule);
        connect(home, &HomeDashboardView::destinationRequested, this, &DesktopRootView::selectDestination);
        return home;
    }
    }
    return ToolDestinationRouter::placeholder();
}

QWidget* DesktopRootView::showOpeningSign()
{
    using K = SidebarDestination::Kind;
    const bool needsTools = m_activeToolID || m_selected.kind() == K::SystemMonitor || m_selected.kind() == K::Recent
                            || m_selected.kind() == K::Settings;
    if (!needsTools || !isVisible())
        return nullptr;
    const QString id = m_activeToolID ? *m_activeToolID : EnumTexts::text(routedDestinationIds, m_selected.kind());
    if (ToolDestinationRouter::screenLoaded(id))
        return nullptr;
    QString title = m_selected.title();
    if (m_activeToolID)
        if (const auto tool = ToolDefinition::lookup(*m_activeToolID))
            title = tool->title();
    auto* sign = WidgetStyle::namedWidget(QStringLiteral("tool-opening"), nullptr);
    auto* column = WidgetStyle::columnLayout(sign, 12);
    column->addStretch(1);
    column->addWidget(WidgetStyle::symbolLabel(QStringLiteral("hourglass"), 28, AppTheme::teal(), sign), 0,
                      Qt::AlignHCenter);
    QLabel* text =
        WidgetStyle::textLabel(AppLocalization::format(QStringLiteral("tool.opening"), {title}),
                               AppFont::font(AppFont::kHeadline, QFont::DemiBold), AppTheme::mutedInk(), sign);
    text->setObjectName(QStringLiteral("tool-opening-text"));
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(2);
    m_pageHost->addWidget(sign);
    sign->show();
    QApplication::setOverrideCursor(Qt::BusyCursor);
    // Laid out and painted now, before the load holds the event loop up.
    if (QLayout* detail = sign->parentWidget() ? sign->parentWidget()->layout() : nullptr)
        detail->activate();
    sign->layout()->activate();
    sign->repaint();
    return sign;
}

void DesktopRootView::showPage()
{
    if (m_page) {
        m_pageHost->removeWidget(m_page);
        m_page->deleteLater();
        m_page->hide();
    }
    m_gallery.clear();
    m_escape->setEnabled(m_activeToolID.has_value());
    // The first tool or page of the tools loads the tools' library: meanwhile the page says
    // what is opening.
    const std::unique_ptr<QWidget> opening(showOpeningSign());
    const auto restoreCursor = qScopeGuard([&opening] {
        if (opening)
            QApplication::restoreOverrideCursor();
    });

    QWidget* page = nullptr;
    if (m_activeToolID) {
        const QString label = AppLocalization::format(QStringLiteral("mac.back-to.format"), {m_selected.title()});
        auto* toolPage = new ToolPageView(*m_activeToolID, label);
        connect(toolPage, &ToolPageView::backRequested, this, &DesktopRootView::closeTool);
        page = toolPage;
    } else {
        // Every destination page sits in a holder named after the destination, so the
        // page in view can be told apart whatever screen it holds.
        page = WidgetStyle::namedWidget(pageObjectName(), nullptr);
        auto* holder = new QVBoxLayout(page);
        holder->setContentsMargins(0, 0, 0, 0);
        holder->addWidget(makeDestinationPage());
    }
    m_page = page;
    m_pageHost->addWidget(page);
    // Shown now rather than by the layout's queued show, so its controls can take the keyboard.
    if (isVisible())
        page->show();
}
