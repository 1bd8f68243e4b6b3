/*
 * Shows the newest history results as cards and rebuilds the whole row when the history changes.
 * The constructor makes the header and an empty body row, subscribes to the context and calls
 * refresh, which turns the fetched items into cards through HomeDashboardDisplay::recentCards.
 * Refresh fills m_cards and m_paths together, so the index of a card also finds its path when
 * createCardMenu runs. Reveal and share go through m_services, which is read at the moment of the
 * click, so setServices also affects cards already on screen.
 */
#include "Features/Home/HomeRecentItemsSection.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Services/HistoryContainer.h"
#include "Features/Home/HomeCardStyle.h"
#include "Features/Home/HomeDashboardDisplay.h"
#include "Platform/Desktop/FileManagerReveal.h"
#include "Shared/Components/ShareSheet.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QBoxLayout>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

// Sends mouse events over the label to the card beneath it, and returns the label so that the call
// can wrap its creation.
QLabel* recentPassThrough(QLabel* label)
{
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

// A frame and not a button, as there is no file to open. It sits in the body row like a card, so
// the next refresh deletes it in the same way.
QWidget* recentEmptyCard(QWidget* parent)
{
    auto* card = new HomeCardFrame(HomeCardStyle::cardFill(), QBrush(AppTheme::srgb(0, 0, 0, 0.04)), 1, 12, parent);
    card->setObjectName(QStringLiteral("home-recent-empty"));
    auto* row = WidgetStyle::rowLayout(card, 12, {14, 14, 14, 14});
    row->addWidget(
        HomeCardStyle::symbolLabel(QStringLiteral("clock.arrow.circlepath"), 20, AppTheme::mutedInk(), card));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("recent.empty-title")),
                                            AppFont::font(12, QFont::DemiBold), AppTheme::ink(), card));
    texts->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("recent.empty-desc")),
                                            AppFont::font(11), AppTheme::mutedInk(), card));
    row->addLayout(texts, 1);
    return card;
}

} // namespace

// Fills both members in the order they are declared, reveal and then share. Code that calls them
// checks for an empty function first, so a replacement may leave either one out.
HomeRecentItemsSection::Services HomeRecentItemsSection::Services::platform()
{
    return {&FileManagerReveal::reveal, &ShareSheet::present};
}

HomeRecentItemsSection::HomeRecentItemsSection(HistoryContext* context, QWidget* parent)
    : QWidget(parent), m_context(context), m_services(Services::platform())
{
    setObjectName(QStringLiteral("home-recent-items"));
    auto* column = WidgetStyle::columnLayout(this, 12);
    auto* header = new QHBoxLayout;
    header->addWidget(WidgetStyle::textLabel(AppLocalization::string(QStringLiteral("recent.title")),
                                             AppFont::font(15, QFont::Bold), AppTheme::ink(), this));
    header->addStretch(1);
    auto* viewAll = HomeCardStyle::flatButton(
        QStringLiteral("home-recent-view-all"), AppLocalization::string(QStringLiteral("common.view-all")),
        HomeCardStyle::buttonStyle(AppTheme::systemTeal(), QStringLiteral("transparent"), 0, 0, 0), this);
    viewAll->setFont(AppFont::font(12, QFont::Medium));
    viewAll->setLayoutDirection(Qt::RightToLeft);
    viewAll->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("chevron.right"), 10, 0, AppTheme::systemTeal(),
                                                devicePixelRatioF()));
    connect(viewAll, &QPushButton::clicked, this, [this] { emit destinationRequested(SidebarDestination::recent()); });
    header->addWidget(viewAll);
    column->addLayout(header);
    // Must exist before the first refresh, which starts by emptying this row.
    m_body = new QHBoxLayout;
    m_body->setSpacing(12);
    column->addLayout(m_body);
    if (m_context) {
        // Many changes in one turn of the event loop refresh the cards once.
        connect(m_context, &HistoryContext::changed, this, [this] {
            // With three changes in a row, the first sets the flag and starts the timer, the other
            // two return here, and one refresh follows.
            if (m_refreshScheduled)
                return;
            m_refreshScheduled = true;
            // The zero delay runs the refresh from the event loop, after the code that emitted the
            // change has returned. With this as the context object, the call is dropped if the
            // section is destroyed first.
            QTimer::singleShot(0, this, [this] {
                // Cleared before the refresh, so a change signalled while the cards are being
                // rebuilt schedules another round and is not lost.
                m_refreshScheduled = false;
                refresh();
            });
        });
    }
    // Fills the row right away, since no change signal may come for a long time, or at all without
    // a context.
    refresh();
}

void HomeRecentItemsSection::refresh()
{
    // takeAt hands over the layout item but leaves its widget alive, so both are deleted. The
    // filler stretches have no widget, and deleting the null pointer does nothing. A card menu
    // that is still open is a child of its card and goes with it.
    while (QLayoutItem* item = m_body->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The pointers in m_cards are dangling after the loop above, and both lists must restart
    // together to keep their indexes equal.
    m_cards.clear();
    m_paths.clear();
    // The context is held in a QPointer, so one that was destroyed meanwhile reads as null and
    // leads to the empty card, just like one that was never given.
    const QList<HomeDashboardDisplay::RecentCard> cards =
        HomeDashboardDisplay::recentCards(m_context ? m_context->fetchAll() : QList<ProcessedItemPtr>());
    if (cards.isEmpty()) {
        // The only item in the row, so it takes the full width; the early return skips the fillers
        // for missing cards.
        m_body->addWidget(recentEmptyCard(this), 1);
        return;
    }
    const QColor teal = AppTheme::systemTeal();
    for (const HomeDashboardDisplay::RecentCard& recent : cards) {
        const QString path = recent.item->filePath();
        auto* card = new QPushButton(this);
        card->setObjectName(QStringLiteral("home-recent-card"));
        card->setAccessibleName(recent.item->fileName());
        card->setToolTip(AppLocalization::string(QStringLiteral("result.reveal-finder")));
        card->setCursor(Qt::PointingHandCursor);
        card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        card->setStyleSheet(
            QStringLiteral("QPushButton { background: white; border: 1px solid %1; border-radius: 10px; }")
                .arg(WidgetStyle::rgba(Qt::black, 0.05)));
        auto* row = WidgetStyle::rowLayout(card, 10, {10, 10, 10, 10});
        QLabel* icon = recentPassThrough(HomeCardStyle::symbolLabel(recent.symbol, 14, teal, card));
        icon->setFixedSize(28, 28);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(WidgetStyle::rgba(teal, 0.12)));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* name = recentPassThrough(
            WidgetStyle::textLabel(recent.item->fileName(), AppFont::font(12, QFont::Medium), AppTheme::ink(), card));
        // Lets the label shrink to 40 px. Otherwise the full width of a long file name would be
        // its minimum and would push the other cards aside.
        name->setMinimumWidth(40);
        texts->addWidget(name);
        // Orange marks a result whose file no longer exists; the card stays clickable and keeps
        // its menu.
        QLabel* detail = recentPassThrough(
            WidgetStyle::textLabel(recent.detail, AppFont::font(10),
                                   recent.fileExists ? AppTheme::mutedInk() : AppTheme::systemOrange(), card));
        detail->setObjectName(QStringLiteral("home-recent-detail"));
        texts->addWidget(detail);
        row->addLayout(texts, 1);
        row->addWidget(
            HomeCardStyle::symbolLabel(QStringLiteral("arrow.up.forward.square"), 12, AppTheme::mutedInk(), card));
        // The button's own size hint ignores the layout inside it, so the height is taken from the
        // row.
        card->setMinimumHeight(row->sizeHint().height());
        // Read before the card is appended, so it is the position the card is about to get: for
        // the second card the list holds one entry and the index is 1.
        const int index = int(m_cards.size());
        connect(card, &QPushButton::clicked, this, [this, path] {
            if (m_services.reveal)
                m_services.reveal(path);
        });
        card->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(card, &QWidget::customContextMenuRequested, this, [this, card, index](const QPoint& at) {
            // A new menu is made for each request and deletes itself on closing. It has to live on
            // the heap, because popup returns at once while the menu is still open.
            QMenu* menu = createCardMenu(index, card);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(card->mapToGlobal(at));
        });
        // The same stretch weight as the fillers below, so one card beside two fillers gets about
        // a third of the row.
        m_body->addWidget(card, 1);
        m_cards.append(card);
        m_paths.append(path);
    }
    // Fewer than three cards keep the width a third would have.
    for (qsizetype i = cards.size(); i < 3; ++i)
        m_body->addStretch(1);
}

// An index outside the list gives a menu without actions and not null, so a caller can use the
// result unchecked. The menu belongs to the given parent.
QMenu* HomeRecentItemsSection::createCardMenu(int index, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    if (index < 0 || index >= m_paths.size())
        return menu;
    // The actions keep this copy, so a later refresh that reorders m_paths cannot point an open
    // menu at another file.
    const QString path = m_paths.at(index);
    const QColor symbolColor = AppTheme::ink();
    QAction* reveal =
        menu->addAction(SymbolImage::icon(QStringLiteral("folder"), symbolColor),
                        ButtonText::escaped(AppLocalization::string(QStringLiteral("result.reveal-finder"))));
    reveal->setObjectName(QStringLiteral("home-recent-reveal"));
    connect(reveal, &QAction::triggered, this, [this, path] {
        if (m_services.reveal)
            m_services.reveal(path);
    });
    QAction* copy = menu->addAction(SymbolImage::icon(QStringLiteral("doc.on.doc"), symbolColor),
                                    ButtonText::escaped(AppLocalization::string(QStringLiteral("recent.copy-path"))));
    copy->setObjectName(QStringLiteral("home-recent-copy-path"));
    connect(copy, &QAction::triggered, this, [path] {
        if (QClipboard* clipboard = QGuiApplication::clipboard())
            clipboard->setText(path);
    });
    QAction* share = menu->addAction(SymbolImage::icon(QStringLiteral("square.and.arrow.up"), symbolColor),
                                     ButtonText::escaped(AppLocalization::string(QStringLiteral("recent.share"))));
    share->setObjectName(QStringLiteral("home-recent-share"));
    // The parent serves as the anchor of the share call. The raw pointer holds as long as the
    // action does, since a parent owns the menu and the menu owns its actions.
    connect(share, &QAction::triggered, this, [this, path, parent] {
        if (m_services.share)
            m_services.share(parent, {path});
    });
    return menu;
}
