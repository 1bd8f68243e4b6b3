/*
 * Shows a set of photos and videos full size in a dark dialog, one page at a time, with an
 * optional button that marks the current item. The page index and the marks live in m_state;
 * m_position holds the fractional page shown at the viewport's left edge. Arrow keys, dots, swipes
 * and horizontal scrolling end in setCurrentIndex, which updates the state, builds the pages
 * around the new index, slides to it and emits currentIndexChanged. Page widgets are made on
 * demand and placed by layoutPages from m_position. While the dialog is visible an
 * application-wide event filter picks drags and scrolling out of the events meant for the pages.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryAssetPreview.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryMediaAssetView.h"
#include "Features/Organization/PhotoLibrary/ZoomablePhotoLibraryAsset.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kTopBarHeight = 52;
constexpr int kDotsHeight = 28;
constexpr int kDotSize = 7;
constexpr int kDotSpacing = 9;
// Share of the page width a drag must cover to turn the page.
constexpr double kSwipePageShare = 0.18;
// Horizontal scrolling: one notch turns one page; a flick within this pause turns only one.
constexpr int kWheelNotch = 120;
constexpr ulong kWheelPauseMs = 350;

QPalette darkPalette()
{
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::black);
    palette.setColor(QPalette::Base, QColor(28, 28, 30));
    palette.setColor(QPalette::WindowText, Qt::white);
    palette.setColor(QPalette::Text, Qt::white);
    palette.setColor(QPalette::ButtonText, Qt::white);
    palette.setColor(QPalette::Button, QColor(44, 44, 46));
    return palette;
}

// The marking capsule: a check symbol (or an empty circle) and its text, red when marked.
class MarkButton : public QPushButton {
public:
    explicit MarkButton(QWidget* parent) : QPushButton(parent)
    {
        setObjectName(QStringLiteral("preview-mark-button"));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
        setFont(AppFont::font(AppFont::kFootnote, QFont::DemiBold));
    }

    // Stores the escaped text; sizeHint and paintEvent turn it back with ButtonText::shown, so
    // both measure and draw the same string. The preferred width depends on the text, hence
    // updateGeometry as well as update.
    void setMarked(bool marked, const QString& text)
    {
        m_marked = marked;
        setText(ButtonText::escaped(text));
        updateGeometry();
        update();
    }

    // Must match the layout in paintEvent: 10 + 15 + 5 + text + 10, so a text 60 pixels wide asks
    // for a button 100 pixels wide. The height leaves 5 pixels above and below the taller of
    // symbol and text.
    QSize sizeHint() const override
    {
        const QFontMetrics metrics(font());
        return QSize(kPadding + kSymbol + kSpacing + metrics.horizontalAdvance(ButtonText::shown(text())) + kPadding,
                     std::max(kSymbol, metrics.height()) + 10);
    }

protected:
    // Draws the whole button without calling the base class, so the pressed state has to be shown
    // here: it raises the background's opacity by 0.1, from 0.2 to 0.3 when marked and from 0.18
    // to 0.28 otherwise.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor red = AppTheme::systemRed();
        const QColor foreground = m_marked ? red : QColor(Qt::white);
        QColor background = m_marked ? red : QColor(Qt::white);
        background.setAlphaF(m_marked ? 0.2 : 0.18);
        if (isDown())
            background.setAlphaF(background.alphaF() + 0.1);
        const QRectF capsule(rect());
        p.setPen(Qt::NoPen);
        p.setBrush(background);
        p.drawRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        const QRectF symbol(kPadding, (height() - kSymbol) / 2.0, kSymbol, kSymbol);
        p.drawImage(symbol.topLeft(),
                    SymbolImage::image(m_marked ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"),
                                       QSize(kSymbol, kSymbol), foreground, devicePixelRatioF()));
        p.setPen(foreground);
        p.setFont(font());
        p.drawText(QRectF(symbol.right() + kSpacing, 0, width() - symbol.right() - kSpacing, height()),
                   Qt::AlignLeft | Qt::AlignVCenter, ButtonText::shown(text()));
    }

private:
    static constexpr int kPadding = 10;
    static constexpr int kSymbol = 15;
    static constexpr int kSpacing = 5;
    bool m_marked = false;
};
} // namespace

// One dot per page, the current one bright; with more pages than fit, a window of dots around
// the current one. A click on a dot goes to its page.
class PhotoLibraryAssetPreview::PageDots : public QWidget {
public:
    explicit PageDots(PhotoLibraryAssetPreview* preview) : QWidget(preview), m_preview(preview)
    {
        setObjectName(QStringLiteral("preview-page-dots"));
        setFixedHeight(kDotsHeight);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Without pages the range is 0 to -1 and the loop draws nothing.
        const auto [first, last] = visibleRange();
        for (int i = first; i <= last; ++i) {
            p.setBrush(i == m_preview->currentIndex() ? QColor(Qt::white) : QColor(255, 255, 255, 90));
            p.drawEllipse(dotRect(i, first, last));
        }
    }

    // Each dot answers to an area 16 pixels wide (7 plus 4.5 on either side), so neighbouring
    // areas meet without a gap, and nearly as high as the strip. The range is read before the
    // loop, because setCurrentIndex can move the window of dots.
    void mousePressEvent(QMouseEvent* event) override
    {
        const auto [first, last] = visibleRange();
        for (int i = first; i <= last; ++i)
            if (dotRect(i, first, last)
                    .adjusted(-kDotSpacing / 2.0, -10, kDotSpacing / 2.0, 10)
                    .contains(event->position()))
                m_preview->setCurrentIndex(i);
    }

private:
    // Inclusive range of the dots drawn. At a width of 360, (360 - 40) / 16 = 20 dots fit: of 50
    // pages with page 30 current, 30 - 10 = 20 gives dots 20 to 39. The clamp keeps the window
    // full at the ends, so page 3 gives 0 to 19 and page 49 gives 30 to 49.
    std::pair<int, int> visibleRange() const
    {
        const int count = m_preview->state().count();
        const int fitting = std::max(1, (width() - 40) / (kDotSize + kDotSpacing));
        if (count <= fitting)
            return {0, count - 1};
        const int first = std::clamp(m_preview->currentIndex() - fitting / 2, 0, count - fitting);
        return {first, first + fitting - 1};
    }

    // Centres the row of visible dots. Three dots take 3 * 7 + 2 * 9 = 39 pixels, so in a strip
    // 360 wide they start at 160.5, 176.5 and 192.5. Painting and hit testing both use this, which
    // keeps them in step.
    QRectF dotRect(int index, int first, int last) const
    {
        const double total = (last - first + 1) * kDotSize + (last - first) * kDotSpacing;
        const double x = (width() - total) / 2 + (index - first) * (kDotSize + kDotSpacing);
        return QRectF(x, (height() - kDotSize) / 2.0, kDotSize, kDotSize);
    }

    PhotoLibraryAssetPreview* m_preview;
};

// The order matters: render needs the widgets of buildTopBar and the dots, and ensurePagesAround
// needs m_pages to have a slot for each item already.
PhotoLibraryAssetPreview::PhotoLibraryAssetPreview(const PhotoLibraryPreviewItem& item,
                                                   std::optional<PhotoLibrarySelectionBinding> selection,
                                                   QWidget* parent)
    : QDialog(parent), m_state(item, std::move(selection)), m_viewport(new QWidget(this)),
      m_pageAnimation(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("photo-asset-preview"));
    setPalette(darkPalette());
    setAutoFillBackground(true);
    setSizeGripEnabled(false);
    if (parent) {
        // Nine tenths of the parent's window, but at least 720 by 540: a window of 1440 by 900
        // gives 1296 by 810, one of 700 by 500 gives the minimum.
        const QSize area = parent->window()->size();
        resize(std::max(720, int(area.width() * 0.9)), std::max(540, int(area.height() * 0.9)));
    } else {
        resize(960, 720);
    }

    auto* column = WidgetStyle::columnLayout(this, 0);
    buildTopBar();
    column->addWidget(m_topBar);
    m_viewport->setObjectName(QStringLiteral("preview-pager"));
    m_viewport->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Catches the viewport's resizes even while the application-wide filter is not installed. When
    // both are, events for the viewport itself can pass through eventFilter twice.
    m_viewport->installEventFilter(this);
    column->addWidget(m_viewport, 1);
    m_dots = new PageDots(this);
    column->addWidget(m_dots);

    // A null slot means that the page has not been built yet.
    m_pages.resize(m_state.count());
    m_position = m_state.currentIndex();
    m_pageAnimation->setDuration(kPageAnimationMs);
    m_pageAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step only moves m_position; the pages follow from it, just as they do during
    // a drag.
    connect(m_pageAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_position = value.toDouble();
        layoutPages();
    });
    connect(m_pageAnimation, &QVariantAnimation::finished, this, &PhotoLibraryAssetPreview::layoutPages);

    auto* previous = new QShortcut(QKeySequence(Qt::Key_Left), this);
    connect(previous, &QShortcut::activated, this, &PhotoLibraryAssetPreview::showPrevious);
    auto* next = new QShortcut(QKeySequence(Qt::Key_Right), this);
    connect(next, &QShortcut::activated, this, &PhotoLibraryAssetPreview::showNext);

    if (m_state.count() > 0)
        ensurePagesAround(m_state.currentIndex());
    render();
}

// Covers destruction while the dialog is still visible: by the time the base class hides it, this
// class's hideEvent is no longer called. The application object may already be gone at shutdown.
PhotoLibraryAssetPreview::~PhotoLibraryAssetPreview()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

// Returns at once, without waiting for the dialog to close. The dialog deletes itself when closed,
// so the caller must not delete it afterwards or keep a plain pointer beyond that point.
PhotoLibraryAssetPreview* PhotoLibraryAssetPreview::present(const PhotoLibraryPreviewItem& item,
                                                            std::optional<PhotoLibrarySelectionBinding> selection,
                                                            QWidget* parent)
{
    auto* preview = new PhotoLibraryAssetPreview(item, std::move(selection), parent ? parent->window() : nullptr);
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->setWindowModality(Qt::WindowModal);
    preview->open();
    return preview;
}

void PhotoLibraryAssetPreview::buildTopBar()
{
    m_topBar = WidgetStyle::namedWidget(QStringLiteral("preview-top-bar"), this);
    m_topBar->setFixedHeight(kTopBarHeight);
    auto* grid = new QGridLayout(m_topBar);
    grid->setContentsMargins(16, 8, 16, 8);
    // Equal stretch on both outer columns holds the title near the middle, also when the mark
    // button is hidden.
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(2, 1);

    m_markButton = new MarkButton(m_topBar);
    connect(m_markButton, &QPushButton::clicked, this, &PhotoLibraryAssetPreview::toggleMark);
    grid->addWidget(m_markButton, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);

    m_titleLabel = new QLabel(m_topBar);
    m_titleLabel->setObjectName(QStringLiteral("preview-title"));
    m_titleLabel->setFont(AppFont::font(AppFont::kHeadline, QFont::DemiBold));
    m_titleLabel->setStyleSheet(QStringLiteral("color: white;"));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    grid->addWidget(m_titleLabel, 0, 1, Qt::AlignCenter);

    m_closeButton =
        new QPushButton(ButtonText::escaped(AppLocalization::string(QStringLiteral("common.close"))), m_topBar);
    m_closeButton->setObjectName(QStringLiteral("preview-close"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setFocusPolicy(Qt::NoFocus);
    m_closeButton->setFlat(true);
    m_closeButton->setFont(AppFont::font(AppFont::kHeadline));
    m_closeButton->setStyleSheet(QStringLiteral("QPushButton { color: white; background: transparent; border: none;"
                                                " padding: 4px 2px; }"
                                                "QPushButton:pressed { color: rgba(255, 255, 255, 150); }"));
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(m_closeButton, 0, 2, Qt::AlignRight | Qt::AlignVCenter);
}

// Null for an index out of range as well as for a page not built yet, so callers have to test the
// result.
PhotoLibraryMediaAssetView* PhotoLibraryAssetPreview::pageAt(int index) const
{
    return index >= 0 && index < m_pages.size() ? m_pages.at(index) : nullptr;
}

// The asset is unknown until the page has found it; m_state then makes a title without it, and
// render runs again on assetResolved.
QString PhotoLibraryAssetPreview::title() const
{
    const PhotoLibraryMediaAssetView* page = pageAt(m_state.currentIndex());
    return m_state.title(page ? page->asset() : std::nullopt);
}

// Returns false, with nothing changed on screen, when m_state refuses the index. The state changes
// first because ensurePagesAround and layoutPages read the current index from it. The signal goes
// out last, once pages, title and dots agree with the new index.
bool PhotoLibraryAssetPreview::setCurrentIndex(int index)
{
    const int previous = m_state.currentIndex();
    if (!m_state.setCurrentIndex(index))
        return false;
    if (PhotoLibraryMediaAssetView* page = pageAt(previous))
        page->setActive(false);
    ensurePagesAround(index);
    if (PhotoLibraryMediaAssetView* page = pageAt(index))
        page->setActive(true);
    animateTo(index);
    render();
    emit currentIndexChanged(index);
    return true;
}

void PhotoLibraryAssetPreview::showNext()
{
    if (m_state.canShowNext())
        setCurrentIndex(m_state.currentIndex() + 1);
}

void PhotoLibraryAssetPreview::showPrevious()
{
    if (m_state.canShowPrevious())
        setCurrentIndex(m_state.currentIndex() - 1);
}

void PhotoLibraryAssetPreview::toggleMark()
{
    m_state.toggleCurrentMark();
    emit selectionChanged();
    render();
}

// Brings title, mark button and dots in line with m_state; it does not touch the pages and can be
// called at any time after construction.
void PhotoLibraryAssetPreview::render()
{
    const QString text = title();
    m_titleLabel->setText(text);
    setWindowTitle(text.isEmpty() ? AppLocalization::string(QStringLiteral("photo.preview.title")) : text);

    m_markButton->setVisible(m_state.showsMarkingButton());
    if (m_state.showsMarkingButton()) {
        const bool marked = m_state.isCurrentMarked();
        // The cast is unchecked and relies on buildTopBar creating m_markButton as a MarkButton.
        static_cast<MarkButton*>(m_markButton)
            ->setMarked(marked, marked ? AppLocalization::string(QStringLiteral("photo.marked-for-cleanup"))
                                       : AppLocalization::string(QStringLiteral("photo.mark-cleanup")));
        m_markButton->setAccessibleName(marked ? AppLocalization::string(QStringLiteral("已选待清理"))
                                               : AppLocalization::string(QStringLiteral("标记清理")));
    }
    m_dots->setVisible(m_state.count() >= 2);
    m_dots->update();
}

// Builds the missing pages among index and its two neighbours: index 5 of 10 needs 4, 5 and 6,
// index 0 only 0 and 1. Pages built earlier are kept. The current index must be set beforehand,
// since it decides which new page starts out active.
void PhotoLibraryAssetPreview::ensurePagesAround(int index)
{
    for (int i = std::max(0, index - 1); i <= std::min(m_state.count() - 1, index + 1); ++i) {
        if (m_pages.at(i))
            continue;
        auto* page =
            new PhotoLibraryMediaAssetView(m_state.identifiers().at(i), i == m_state.currentIndex(), m_viewport);
        // A single item's title names its kind, known once the page has found its asset.
        connect(page, &PhotoLibraryMediaAssetView::assetResolved, this, [this, i] {
            if (i == m_state.currentIndex())
                render();
        });
        m_pages[i] = page;
    }
    // Needed even when no page was added, because a new current index changes which pages count as
    // near.
    layoutPages();
}

// Places page i at (i - m_position) * width. With m_position 2.25 and a width of 800, page 2
// starts at -200 and page 3 at 600.
void PhotoLibraryAssetPreview::layoutPages()
{
    const int w = m_viewport->width();
    const int h = m_viewport->height();
    for (int i = 0; i < m_pages.size(); ++i) {
        PhotoLibraryMediaAssetView* page = m_pages.at(i);
        if (!page)
            continue;
        // The current page and its neighbours are on screen (laid out beside it); the rest are
        // off screen, which stops their videos and movies.
        const bool near = std::abs(i - m_state.currentIndex()) <= 1 || std::abs(i - m_position) < 1.0;
        // The distance to m_position matters in a long slide: on the way from page 2 to page 9, at
        // position 2.4, pages 2 and 3 stay visible although neither is next to the current one.
        if (!near) {
            page->hide();
            continue;
        }
        page->setGeometry(int(std::lround((i - m_position) * w)), 0, w, h);
        page->show();
    }
}

// Stopping leaves m_position where the previous slide or drag had brought it, so the new slide
// starts from there without a jump. A hidden dialog goes straight to the page.
void PhotoLibraryAssetPreview::animateTo(int index)
{
    m_pageAnimation->stop();
    if (!isVisible() || m_position == index) {
        m_position = index;
        layoutPages();
        return;
    }
    m_pageAnimation->setStartValue(m_position);
    // Converted to double because QVariantAnimation interpolates only between values of the same
    // type, and m_position is fractional.
    m_pageAnimation->setEndValue(double(index));
    m_pageAnimation->start();
}

// Walks from the pressed widget up to the viewport, which is not tested itself. Buttons keep their
// own press and release this way, and a widget can claim drags through the property, which is read
// afresh at each press.
bool PhotoLibraryAssetPreview::claimsDrag(QWidget* widget) const
{
    for (QWidget* w = widget; w && w != m_viewport; w = w->parentWidget())
        if (qobject_cast<QAbstractButton*>(w) || w->property(ZoomablePhotoLibraryAsset::kClaimsDragProperty).toBool())
            return true;
    return false;
}

// Returning true swallows the event, false lets it go on to its widget. While the dialog is
// visible the application's events pass through here, so the cheap type test comes before the
// search through parents.
bool PhotoLibraryAssetPreview::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched == m_viewport && type == QEvent::Resize) {
        layoutPages();
        return false;
    }
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease
        && type != QEvent::Wheel)
        return false;
    // Mouse events also reach objects that are not widgets, such as the native window; the cast
    // drops those.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || m_state.count() < 2 || (widget != m_viewport && !m_viewport->isAncestorOf(widget)))
        return false;
    if (type == QEvent::Wheel)
        return handleWheel(static_cast<QWheelEvent*>(event));
    return handleMouse(widget, static_cast<QMouseEvent*>(event));
}

// A press is only noted and passed on. Moves are swallowed once the drag has proved to be a swipe,
// and then the release too, so the widget below does not see the end of a swipe.
bool PhotoLibraryAssetPreview::handleMouse(QWidget* widget, QMouseEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // A press that no widget took comes by again for each parent: decide on its first pass.
        if (event->button() != Qt::LeftButton || event->timestamp() == m_lastPressTimestamp)
            return false;
        m_lastPressTimestamp = event->timestamp();
        m_swipe = {};
        m_swipe.tracking = !claimsDrag(widget);
        // Global coordinates, because the pages move under the pointer during the swipe and local
        // positions would move with them.
        m_swipe.start = event->globalPosition();
        return false;
    case QEvent::MouseMove: {
        if (!m_swipe.tracking || !(event->buttons() & Qt::LeftButton))
            return false;
        const QPointF delta = event->globalPosition() - m_swipe.start;
        if (!m_swipe.active) {
            // The swipe starts only after enough movement that is more horizontal than vertical: a
            // delta of (30, 30) never starts one. Once active, the direction is not tested again.
            if (std::abs(delta.x()) < kSwipeStartDistance || std::abs(delta.x()) <= std::abs(delta.y()))
                return false;
            m_swipe.active = true;
            m_swipe.startIndex = m_state.currentIndex();
            m_pageAnimation->stop();
        }
        const double last = m_state.count() - 1;
        // On page 2 with a viewport 800 wide, a drag of 200 pixels to the left gives 2 + 0.25 =
        // 2.25. On page 0, a drag of 240 to the right gives -0.3, which becomes -0.1, so the page
        // moves only 80 pixels. The lower bound of 1 prevents a division by zero.
        double position = m_swipe.startIndex - delta.x() / std::max(1, m_viewport->width());
        // Past either end the page follows the pointer reluctantly; nothing wraps.
        if (position < 0)
            position /= 3;
        else if (position > last)
            position = last + (position - last) / 3;
        m_position = position;
        layoutPages();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!m_swipe.active) {
            m_swipe.tracking = false;
            return false;
        }
        const double dx = event->globalPosition().x() - m_swipe.start.x();
        // At a width of 800 the drag needs 144 pixels: 150 to the left turns to the next page, 100
        // slides back. However long the drag, it turns one page at most.
        const double needed = m_viewport->width() * kSwipePageShare;
        int target = m_swipe.startIndex;
        if (dx <= -needed)
            target = m_swipe.startIndex + 1;
        else if (dx >= needed)
            target = m_swipe.startIndex - 1;
        target = std::clamp(target, 0, m_state.count() - 1);
        // Cleared before the page changes, so code run by currentIndexChanged finds no swipe in
        // progress.
        m_swipe = {};
        // Without a change of page, setCurrentIndex may not have moved anything, and the dragged
        // page still has to slide back into place.
        if (!setCurrentIndex(target))
            animateTo(m_state.currentIndex());
        return true;
    }
    default:
        return false;
    }
}

// Leaves scrolling with Control held, and scrolling that is not mainly horizontal, to the page
// below.
bool PhotoLibraryAssetPreview::handleWheel(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    if ((event->modifiers() & Qt::ControlModifier) || std::abs(angle.x()) <= std::abs(angle.y()))
        return false;
    // Each event within the pause is swallowed and restarts it. After a page turned at 1000 ms,
    // events at 1200, 1400 and 1700 are dropped, while one at 2100 counts again, so the long tail
    // of a flick turns no further page. Zero means that no page has been turned yet.
    if (m_lastWheelPage != 0 && event->timestamp() - m_lastWheelPage < kWheelPauseMs) {
        m_lastWheelPage = event->timestamp();
        return true;
    }
    // A change of direction starts the count anew instead of first undoing what had built up the
    // other way.
    if ((m_wheelAccumulated < 0) != (angle.x() < 0))
        m_wheelAccumulated = 0;
    // Touchpads send small steps: with -30 each, the fourth event reaches -120 and turns the page.
    m_wheelAccumulated += angle.x();
    if (std::abs(m_wheelAccumulated) >= kWheelNotch) {
        // Scrolling to the right (negative) shows the next page.
        if (m_wheelAccumulated < 0)
            showNext();
        else
            showPrevious();
        // Any surplus is dropped, so a single step of -300 still turns just one page.
        m_wheelAccumulated = 0;
        m_lastWheelPage = event->timestamp();
    }
    return true;
}

// This black shows wherever no page covers the viewport: past either end during a swipe, and where
// a long slide crosses pages not built yet.
void PhotoLibraryAssetPreview::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
}

// The filter is installed only while the dialog is visible, with hideEvent as its counterpart.
// Installing it again does not make it run twice, since Qt first removes the earlier entry.
void PhotoLibraryAssetPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Drags and horizontal scrolling anywhere on the pages turn them.
    QCoreApplication::instance()->installEventFilter(this);
    layoutPages();
}

// A swipe cut short by hiding gets no release through the filter any more; clearing it keeps the
// next showing from continuing it.
void PhotoLibraryAssetPreview::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    QCoreApplication::instance()->removeEventFilter(this);
    m_swipe = {};
}
