/*
 * Builds a scrolling page with a header and, below it, either a grid of cards or an empty state.
 * Cards are created once, in the constructor; a search afterwards only shows, hides and moves
 * them. A new search text goes through render(), which filters the tools, updates the count and
 * ends in layoutCards(); a new grid width reaches layoutCards() through eventFilter(). That filter
 * also turns arrow keys on a card into focus moves, using the column count left by the last
 * layout.
 */
#include "Features/Home/ToolGalleryView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/ToolCard.h"
#include "Features/Home/ToolGalleryFilter.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/WidgetStyle.h"

#include <QApplication>
#include <QBoxLayout>
#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>

#include <algorithm>

namespace {

// Shared by the header, the empty state, layoutCards() and pageWidthFor(), so that their edges and
// width sums agree.
constexpr int kSidePadding = 24;

QLabel* galleryLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    // Plain text keeps QLabel from interpreting markup characters in a title or subtitle.
    label->setTextFormat(Qt::PlainText);
    return label;
}

// Paints in logical units on a pixmap sized in device pixels: at a ratio of 2 the pixmap is 96
// pixels wide, but the painter still sees 48. The ratio has to be set before the painter is opened
// for this to hold.
QPixmap bannerTile(const QString& systemImage, const IconGradient& gradient, qreal dpr)
{
    const QSizeF size(48, 48);
    QPixmap pixmap((size * dpr).toSize());
    pixmap.setDevicePixelRatio(dpr);
    // A new pixmap has undefined contents, and the corners outside the rounded path are never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(QPointF(0, 0), QPointF(size.width(), size.height()));
    fill.setColorAt(0, gradient.first);
    fill.setColorAt(1, gradient.second);
    QPainterPath path;
    path.addRoundedRect(QRectF(QPointF(0, 0), size), 14, 14);
    p.fillPath(path, fill);
    const double symbol = 22;
    // Centres the symbol: (48 - 22) / 2 leaves 13 on each side.
    p.drawImage(QRectF((size.width() - symbol) / 2, (size.height() - symbol) / 2, symbol, symbol),
                SymbolImage::image(systemImage, QSize(int(symbol), int(symbol)), Qt::white, dpr));
    return pixmap;
}

} // namespace

// The order matters here: header, grid and empty state must exist before render() runs, because it
// writes to the count label and toggles the other two. The layout made by that first render() is
// provisional; it is redone when the grid is resized to its real width.
ToolGalleryView::ToolGalleryView(const QString& title, const QString& subtitle, const QString& systemImage,
                                 const IconGradient& gradient, const QList<ToolDefinition>& tools,
                                 const QString& searchText, std::function<void(QString)> onSelectTool,
                                 const QSet<QString>& newToolIDs, const Columns& columns, QWidget* parent)
    : QScrollArea(parent), m_tools(tools), m_onSelectTool(std::move(onSelectTool)), m_columns(columns)
{
    setObjectName(QStringLiteral("tool-gallery"));
    setFrameShape(QFrame::NoFrame);
    // Makes the content follow the viewport's width, which is what resizes the grid and triggers a
    // new layout.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::canvas());
    palette.setColor(QPalette::Base, AppTheme::canvas());
    setPalette(palette);
    viewport()->setAutoFillBackground(true);

    auto* content = new QWidget;
    content->setAutoFillBackground(false);
    auto* page = WidgetStyle::columnLayout(content, 0, {0, 20, 0, 0});

    // The grid and the empty state reserve the cards' shadow margins inside their own
    // padding, so the visible gaps stay those of the design (18 below the header, 40 at the
    // bottom of the page, 24 at the sides).
    const QMargins shadow = ToolCard::shadowMargins();
    auto* header = makeHeader(title, subtitle, systemImage, gradient);
    header->setContentsMargins(kSidePadding, 0, kSidePadding, 4);
    page->addWidget(header);
    page->addSpacing(18 - shadow.top());

    m_grid = WidgetStyle::namedWidget(QStringLiteral("tool-gallery-grid"), content);
    m_grid->installEventFilter(this);
    page->addWidget(m_grid);

    m_emptyState = makeEmptyState();
    m_emptyState->setContentsMargins(kSidePadding, shadow.top(), kSidePadding, shadow.bottom());
    page->addWidget(m_emptyState);
    page->addSpacing(40 - shadow.bottom());
    page->addStretch(1);
    // The scroll area takes ownership of the content here. QScrollArea expects the content's
    // layout to be in place before this call.
    setWidget(content);

    for (const ToolDefinition& tool : m_tools) {
        // Cards are keyed by id, so a later tool with an id already seen gets no card of its own.
        if (m_cards.contains(tool.id))
            continue;
        // The card keeps its own copy of the callback, so a page closed by the call is safe.
        auto* card = new ToolCard(
            tool, newToolIDs.contains(tool.id),
            [select = m_onSelectTool, id = tool.id] {
                if (select)
                    select(id);
            },
            m_grid);
        card->hide();
        // Lets eventFilter() see a card's key presses before the card does.
        card->installEventFilter(this);
        m_cards.insert(tool.id, card);
    }

    m_state.searchText = searchText;
    render();
}

ToolGalleryView::~ToolGalleryView() = default;

// Returns the header without a parent; adding it to the page's layout hands it over. It also sets
// m_countLabel, which stays empty until render() fills it.
QWidget* ToolGalleryView::makeHeader(const QString& title, const QString& subtitle, const QString& systemImage,
                                     const IconGradient& gradient)
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setSpacing(14);

    auto* tile = new QLabel(header);
    tile->setFixedSize(48, 48);
    tile->setPixmap(bannerTile(systemImage, gradient, qApp->devicePixelRatio()));
    auto* tileShadow = new QGraphicsDropShadowEffect(tile);
    tileShadow->setColor(QColor(0, 0, 0, int(0.12 * 255)));
    tileShadow->setBlurRadius(8);
    tileShadow->setOffset(0, 2);
    tile->setGraphicsEffect(tileShadow);
    row->addWidget(tile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    auto* titleLabel = galleryLabel(title, AppFont::font(20, QFont::Bold), AppTheme::ink(), header);
    titleLabel->setObjectName(QStringLiteral("tool-gallery-title"));
    titleRow->addWidget(titleLabel, 0, Qt::AlignVCenter);
    m_countLabel = galleryLabel(QString(), AppFont::font(14, QFont::Medium), AppTheme::mutedInk(), header);
    m_countLabel->setObjectName(QStringLiteral("tool-gallery-count"));
    titleRow->addWidget(m_countLabel, 0, Qt::AlignVCenter);
    // Takes up the spare width, so the count stays right beside the title.
    titleRow->addStretch(1);
    texts->addLayout(titleRow);
    auto* subtitleLabel = galleryLabel(subtitle, AppFont::font(12), AppTheme::mutedInk(), header);
    subtitleLabel->setObjectName(QStringLiteral("tool-gallery-subtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(subtitleLabel);
    row->addLayout(texts, 1);
    return header;
}

// Built once and then only shown or hidden by render(). The stretches above and below keep the
// symbol and text vertically centred.
QWidget* ToolGalleryView::makeEmptyState()
{
    auto* empty = WidgetStyle::namedWidget(QStringLiteral("tool-gallery-empty"), nullptr);
    auto* column = new QVBoxLayout(empty);
    column->setSpacing(12);
    column->addStretch(1);
    auto* icon = new QLabel(empty);
    const qreal dpr = qApp->devicePixelRatio();
    QPixmap symbol = QPixmap::fromImage(
        SymbolImage::image(QStringLiteral("magnifyingglass"), QSize(32, 32), AppTheme::mutedInk(), dpr));
    // QLabel measures a pixmap through its ratio, so this keeps the symbol's size in logical
    // pixels.
    symbol.setDevicePixelRatio(dpr);
    icon->setPixmap(symbol);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    auto* text = galleryLabel(AppLocalization::string(QStringLiteral("mac.search-empty")),
                              AppFont::font(14, QFont::Medium), AppTheme::mutedInk(), empty);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    column->addWidget(text);
    column->addStretch(1);
    // The constructor gives this widget the shadow margins as top and bottom padding; adding them
    // here leaves 200 for the content itself.
    empty->setMinimumHeight(200 + ToolCard::shadowMargins().top() + ToolCard::shadowMargins().bottom());
    return empty;
}

void ToolGalleryView::setSearchText(const QString& text)
{
    // Compares the raw text, not the trimmed one, because going from empty to a single space
    // changes the count label even though the same tools are shown.
    if (text == m_state.searchText)
        return;
    m_state.searchText = text;
    render();
}

// Brings the whole page in line with m_state.searchText. m_shownCards is rebuilt in page order,
// and both the layout and the arrow keys index into it.
void ToolGalleryView::render()
{
    m_state.shownTools = ToolGalleryFilter::filteredTools(m_tools, m_state.searchText);

    const std::optional<QString> count = ToolGalleryFilter::countText(m_state.searchText, m_state.shownTools.size());
    m_countLabel->setText(count.value_or(QString()));
    m_countLabel->setVisible(count.has_value());

    QSet<ToolCard*> shown;
    m_shownCards.clear();
    for (const ToolDefinition& tool : m_state.shownTools) {
        ToolCard* card = m_cards.value(tool.id);
        // The set keeps a repeated id from placing the same card twice.
        if (card && !shown.contains(card)) {
            shown.insert(card);
            m_shownCards.append(card);
        }
    }
    for (ToolCard* card : std::as_const(m_cards))
        card->setVisible(shown.contains(card));

    const bool empty = m_shownCards.isEmpty();
    m_grid->setVisible(!empty);
    m_emptyState->setVisible(empty);
    // The width may be unchanged while the set of cards is not, so the remembered width is dropped
    // to force a layout.
    m_laidOutWidth = -1;
    layoutCards();
}

// n columns need n * minimum + (n - 1) * spacing; adding one spacing to the available width turns
// this into a plain division. With the defaults, 838 gives 852 / 284 = 3 and 837 gives 2. The
// result is at least 1, so layoutCards() can divide by it.
int ToolGalleryView::columnCount(int availableWidth, const Columns& columns)
{
    const int step = std::max(1, columns.minimumWidth + columns.spacing);
    return std::max(1, (availableWidth + columns.spacing) / step);
}

// With the default columns and a count of 2 this is 48 + 800 + 14 = 862, plus the style's scroll
// bar extent.
int ToolGalleryView::pageWidthFor(int count, const Columns& columns)
{
    const int scrollBar = QApplication::style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return 2 * kSidePadding + count * columns.maximumWidth + (count - 1) * columns.spacing + scrollBar;
}

// Places the shown cards by hand, row by row. With the default columns, a grid 886 wide has 838
// available: three columns of 270 at x 24, 308 and 592. A grid 588 wide has 540 available: one
// column, held at 400 and centred at x 94.
void ToolGalleryView::layoutCards()
{
    const int width = m_grid->width();
    if (width == m_laidOutWidth)
        return;
    // Recorded before the height is set below, so the resize which that causes finds the same
    // width and returns at once instead of laying out again.
    m_laidOutWidth = width;

    const QMargins shadow = ToolCard::shadowMargins();
    const int available = std::max(0, width - 2 * kSidePadding);
    m_columnCount = columnCount(available, m_columns);
    const int spacing = m_columns.spacing;
    const int columnWidth =
        std::max(1, std::min(m_columns.maximumWidth, (available - (m_columnCount - 1) * spacing) / m_columnCount));
    // Columns held at their maximum width are centred.
    const int used = m_columnCount * columnWidth + (m_columnCount - 1) * spacing;
    const int left = kSidePadding + std::max(0, (available - used) / 2);

    // Leaves room above the first row, whose widgets start higher than their drawn cards by the
    // top shadow margin.
    int y = shadow.top();
    for (qsizetype start = 0; start < m_shownCards.size(); start += m_columnCount) {
        const qsizetype end = std::min(m_shownCards.size(), start + m_columnCount);
        // Cards of one row share the tallest card's height.
        int rowHeight = 0;
        for (qsizetype i = start; i < end; ++i)
            rowHeight = std::max(rowHeight, m_shownCards.at(i)->cardHeightForWidth(columnWidth));
        for (qsizetype i = start; i < end; ++i) {
            const int x = left + int(i - start) * (columnWidth + spacing);
            // The widget is the card's rectangle grown by the shadow margins. Neighbouring widgets
            // can therefore overlap while the drawn cards stay one spacing apart.
            m_shownCards.at(i)->setGeometry(QRect(x, y, columnWidth, rowHeight).marginsAdded(shadow));
        }
        y += rowHeight + spacing;
    }
    // Takes back the spacing added after the last row and adds room for its shadow.
    const int height = m_shownCards.isEmpty() ? 0 : y - spacing + shadow.bottom();
    m_grid->setFixedHeight(height);
}

bool ToolGalleryView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid && event->type() == QEvent::Resize)
        layoutCards();
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Gives -1 for the grid, so its key events go on to the base class.
        const qsizetype index = m_shownCards.indexOf(static_cast<ToolCard*>(watched));
        // The keypad flag is ignored because macOS also sets it for the ordinary arrow keys.
        // Arrows with Shift, Ctrl or the like are left alone.
        if (index >= 0 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (const auto target = arrowTarget(index, key->key())) {
                if (*target >= 0 && *target < m_shownCards.size()) {
                    ToolCard* card = m_shownCards.at(*target);
                    card->setFocus(Qt::OtherFocusReason);
                    ensureWidgetVisible(card);
                }
                // Arrows are consumed even at an edge, so focus stays put. With 3 columns and 7
                // cards, Down from index 5 aims at 8 and does nothing.
                return true;
            }
        }
    }
    // QScrollArea watches its content widget through this same function, so other events must
    // still reach it.
    return QScrollArea::eventFilter(watched, event);
}

// Does no range check; eventFilter() does. Left from the first card of a row leads to the last
// card of the row above.
std::optional<qsizetype> ToolGalleryView::arrowTarget(qsizetype index, int key) const
{
    // The grid reads in rows: Up and Down keep the column, Left and Right step through the order.
    switch (key) {
    case Qt::Key_Left:
        return index - 1;
    case Qt::Key_Right:
        return index + 1;
    case Qt::Key_Up:
        return index - m_columnCount;
    case Qt::Key_Down:
        return index + m_columnCount;
    default:
        return std::nullopt;
    }
}

// Goes by m_shownCards, so the first card is the first match in page order, and it is scrolled
// into view.
bool ToolGalleryView::focusFirstCard()
{
    if (m_shownCards.isEmpty())
        return false;
    m_shownCards.first()->setFocus(Qt::OtherFocusReason);
    ensureWidgetVisible(m_shownCards.first());
    return true;
}
