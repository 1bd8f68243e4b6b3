/*
 * Builds the overview page once and fills it from m_state whenever that changes. Showing the page,
 * a library change, an answer to the access request and leaving a scene lead to refreshCounts,
 * which starts a reading with a callback; the callback stores the counts and calls render. A
 * scene's cleanup screen is stacked over the overview, and while m_scenePage is set, show events
 * and library changes start no reading, because closeScene starts one itself. The widget pointers
 * that render uses are set by build, so build has to run first.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibraryOverviewView.h"

#include "Core/Localization/AppLocalization.h"
#include "Core/Models/RawValue.h"
#include "Features/Organization/PhotoLibrary/AlbumSceneCleanupView.h"
#include "Features/Organization/PhotoLibrary/PhotoLibraryLookups.h"
#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Platform/PhotoLibrary/PhotoLibraryWatch.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/OverlayEscape.h"
#include "Shared/Components/PrimaryToolActionButton.h"
#include "Shared/Components/ToolScreenHero.h"
#include "Shared/Components/ToolSurface.h"
#include "Shared/Components/WidgetStyle.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStackedWidget>

namespace {

const QString kToolID = QStringLiteral("photo-library-overview");

// The neutral capsule behind muted badges: the secondary colour, faint.
QColor neutralFill()
{
    QColor color = AppTheme::mutedInk();
    color.setAlphaF(0.08);
    return color;
}

using WidgetStyle::rgba;
using WidgetStyle::textLabel;

// The pixmap is drawn once, for the pixel ratio `parent` has at this moment, and the label is
// fixed to the scaled size. `parent` must not be null, since its ratio is read here.
QLabel* overviewSymbol(const QString& name, double points, const QColor& color, QWidget* parent)
{
    auto* label = new QLabel(parent);
    const int side = int(AppFont::scaled(points));
    label->setPixmap(
        QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, parent->devicePixelRatioF())));
    label->setFixedSize(side, side);
    return label;
}

// A symbol and a label in one row, in headline font and overviewGreen (the cards' titles).
QWidget* cardLabel(const QString& name, const QString& text, const QString& icon, QWidget* parent)
{
    auto* row = WidgetStyle::namedWidget(name, parent);
    auto* layout = WidgetStyle::rowLayout(row, 8);
    layout->addWidget(overviewSymbol(icon, 17, PhotoReviewPage::tint(), row));
    layout->addWidget(
        textLabel(text, AppFont::font(AppFont::kHeadline, QFont::DemiBold), PhotoReviewPage::tint(), row));
    // The stretch takes the spare width, so the symbol and the title stay together at the leading
    // edge.
    layout->addStretch(1);
    return row;
}

// A plain rounded fill behind its children; a negative radius draws a capsule.
class FillPanel : public QWidget {
public:
    FillPanel(const QColor& fill, qreal radius, QWidget* parent) : QWidget(parent), m_fill(fill), m_radius(radius) {}
    void setFill(const QColor& fill)
    {
        m_fill = fill;
        // m_fill is read only while painting, so a new colour shows after the repaint requested
        // here.
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_fill);
        const QRectF area = QRectF(rect());
        // Half the height rounds the two ends fully: a badge 24 high with radius -1 gets 12, and
        // the capsule keeps its shape when the text or font changes the height. A radius of 0 or
        // more is used as given.
        const qreal radius = m_radius < 0 ? area.height() / 2 : m_radius;
        painter.drawRoundedRect(area, radius, radius);
    }

private:
    QColor m_fill;
    qreal m_radius;
};

// The clickable card of a scene; the card itself is drawn by the tool surface.
class SceneRowButton : public QAbstractButton {
public:
    // The button has no text or icon of its own: cleanupLink puts a layout with labels on it, and
    // that layout supplies the size hint. The fixed vertical policy keeps the row at that height
    // while it takes the full width offered.
    explicit SceneRowButton(QWidget* parent) : QAbstractButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Draws just the feedback over the card: a faint fill while pressed, an outline while
        // focused. Pressed wins when both hold, so the outline branch below means focused and not
        // pressed.
        if (!hasFocus() && !isDown())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(PhotoReviewPage::tint(0.06));
        } else {
            painter.setPen(QPen(PhotoReviewPage::tint(0.6), 1.5));
            painter.setBrush(Qt::NoBrush);
        }
        // The inset leaves room for the outline: a 1.5 wide pen reaches 0.75 to each side of its
        // path, so with the path 1 inside the edge the stroke isn't cut off.
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), ToolSurface::kCornerRadius,
                                ToolSurface::kCornerRadius);
    }
};

// The rows' own subtitles, keys shown in the reader's language; a row's title and symbol are
// those of the scene's page.
constexpr EnumText<AlbumSceneFilter> sceneSubtitles[] = {
    {AlbumSceneFilter::screenRecordings, u"集中查看系统识别的录屏视频"},
    {AlbumSceneFilter::shortVideos, u"筛出 5 秒以内的短视频"},
    {AlbumSceneFilter::qrCodes, u"本机识别二维码和条码图片"},
    {AlbumSceneFilter::documents, u"筛选票据、快递单和证件候选"},
    {AlbumSceneFilter::selfies, u"集中整理系统相册中的自拍"},
    {AlbumSceneFilter::recentScreenshots, u"查看最近 30 天的截图"},
};

// A card in the overview's green named `name`, under a title row (`titleName`, `title`, `icon`);
// its items go into `column`, `spacing` apart.
QWidget* overviewCard(const QString& name, int spacing, const QString& titleName, const QString& title,
                      const QString& icon, QVBoxLayout** column, QWidget* parent)
{
    auto* card = WidgetStyle::namedWidget(name, parent);
    ToolSurface::apply(card, PhotoReviewPage::tint());
    *column = WidgetStyle::columnLayout(card, spacing, {16, 16, 16, 16});
    (*column)->addWidget(cardLabel(titleName, AppLocalization::string(title), icon, card));
    return card;
}

// Names that render writes into the badge's "badgeStyle" property, so the drawn style can be read
// back from the widget as text.
constexpr EnumText<PhotoLibrarySceneBadgeStyle> badgeStyleNames[] = {
    {PhotoLibrarySceneBadgeStyle::unrecognized, u"unrecognized"},
    {PhotoLibrarySceneBadgeStyle::positive, u"positive"},
    {PhotoLibrarySceneBadgeStyle::empty, u"empty"},
};

} // namespace

// The order matters: the authorization decides which section render shows, and render writes to
// widgets that build creates. No counts are read here; the first reading waits for the page to be
// shown, and until then the numbers are the zeros of a new State.
PhotoLibraryOverviewView::PhotoLibraryOverviewView(QWidget* parent) : QWidget(parent)
{
    setObjectName(kToolID);
    setWindowTitle(AppLocalization::string(QStringLiteral("相册概览")));
    m_state.authorization = PhotoLibrary::shared()->authorizationStatus();
    build();
    render();
    // Photos that come or go while the overview is on screen are counted again.
    connect(new PhotoLibraryWatch(this), &PhotoLibraryWatch::changed, this, [this] {
        // m_generation is 0 until a first reading has started, so changes before the page was ever
        // shown with access are ignored. With a scene open the reading is left to closeScene.
        if (m_generation > 0 && !m_scenePage)
            refreshCounts();
    });
}

// Creates the widgets that live as long as the page. Both sections are built whatever the
// authorization is, so a later change of access needs just a render and no rebuilding.
void PhotoLibraryOverviewView::build()
{
    WidgetStyle::fillWithCanvas(this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(this);
    outer->addWidget(m_pages);

    auto* scroll = new QScrollArea(m_pages);
    scroll->setObjectName(QStringLiteral("photo-library-overview-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = WidgetStyle::namedWidget(QStringLiteral("photo-library-overview-content"), scroll);
    content->setStyleSheet(
        QStringLiteral("#photo-library-overview-content { background: %1; }").arg(rgba(AppTheme::canvas())));
    scroll->setWidget(content);
    // The overview is added first and so has index 0 in the stack, which closeScene relies on to
    // return to it. Scene pages are added after it.
    m_pages->addWidget(scroll);

    auto* column = WidgetStyle::columnLayout(content, 20, {20, 20, 20, 120});
    column->addWidget(new ToolScreenHero(
        QStringLiteral("了解你的相册空间"), QStringLiteral("仅在你授权后读取本机相册的数量与时间信息。"),
        QStringLiteral("photo.stack.fill"), ToolCategory::Organization, std::nullopt, kToolID, content));
    // Both sections go into the same column; render makes exactly one of them visible, and the
    // hidden one takes no space.
    m_requestSection = buildRequestSection(content);
    column->addWidget(m_requestSection);
    m_overviewSection = buildOverviewSection(content);
    column->addWidget(m_overviewSection);
    column->addStretch(1);
}

// The section shown while access is not granted. Its button starts requestAccess, whose answer
// comes back through applyAuthorization and may swap this section for the overview.
QWidget* PhotoLibraryOverviewView::buildRequestSection(QWidget* parent)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("photo-library-access-request"), parent);
    auto* column = WidgetStyle::columnLayout(section, 20);
    m_accessButton = new PrimaryToolActionButton(QStringLiteral("允许访问相册"), QStringLiteral("photo.on.rectangle"),
                                                 PhotoReviewPage::tint(), section);
    m_accessButton->setObjectName(QStringLiteral("photo-library-access-button"));
    m_accessButton->setAction([this] { requestAccess(); });
    column->addWidget(m_accessButton);
    auto* note = textLabel(
        AppLocalization::string(QStringLiteral("授权后，你可以查看照片与视频概览。应用不会上传或自动删除任何内容。")),
        AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), section);
    note->setObjectName(QStringLiteral("photo-library-access-note"));
    note->setWordWrap(true);
    column->addWidget(note);
    return section;
}

QWidget* PhotoLibraryOverviewView::buildOverviewSection(QWidget* parent)
{
    auto* section = WidgetStyle::namedWidget(QStringLiteral("photo-library-overview-section"), parent);
    auto* column = WidgetStyle::columnLayout(section, 20);
    column->addWidget(buildStatsCard(section));

    auto* list = WidgetStyle::namedWidget(QStringLiteral("photo-library-scene-list"), section);
    auto* rows = WidgetStyle::columnLayout(list, 10);
    // The rows follow allCases, the same list fetchCounts walks, so each row has a count entry
    // after a successful reading. The subtitle is looked up in sceneSubtitles for each scene: a
    // scene added to allCases needs an entry there as well.
    for (AlbumSceneFilter scene : AlbumSceneFilters::allCases) {
        const AlbumSceneCleanupView::SceneText text = AlbumSceneCleanupView::sceneText(scene);
        rows->addWidget(cleanupLink(scene, AppLocalization::string(text.title),
                                    AppLocalization::string(EnumTexts::text(sceneSubtitles, scene)), text.symbol,
                                    list));
    }
    column->addWidget(list);

    column->addWidget(buildInfoCard(section));
    return section;
}

QWidget* PhotoLibraryOverviewView::buildStatsCard(QWidget* parent)
{
    // overviewCard sets this pointer to the card's inner column, which already holds the title
    // row; the tiles are added below it.
    QVBoxLayout* column = nullptr;
    auto* card =
        overviewCard(QStringLiteral("photo-library-stats-card"), 16, QStringLiteral("photo-library-stats-title"),
                     QStringLiteral("相册概览"), QStringLiteral("photo.stack.fill"), &column, parent);
    auto* tiles = new QHBoxLayout;
    tiles->setSpacing(12);
    // The three tiles have the same stretch factor of 1, so the card's width is shared evenly
    // among them and not by the length of their numbers.
    tiles->addWidget(metric(QStringLiteral("photo-library-metric-photos"),
                            AppLocalization::string(QStringLiteral("照片")), QStringLiteral("photo"), &m_photoValue,
                            card),
                     1);
    tiles->addWidget(metric(QStringLiteral("photo-library-metric-videos"),
                            AppLocalization::string(QStringLiteral("视频")), QStringLiteral("video"), &m_videoValue,
                            card),
                     1);
    tiles->addWidget(metric(QStringLiteral("photo-library-metric-recent"),
                            AppLocalization::string(QStringLiteral("近 30 天")), QStringLiteral("calendar"),
                            &m_recentValue, card),
                     1);
    column->addLayout(tiles);
    return card;
}

// Builds one tile and hands its number label back through `value`, which must not be null. The
// label starts empty; the render call in the constructor gives it its first text.
QWidget* PhotoLibraryOverviewView::metric(const QString& name, const QString& title, const QString& icon,
                                          QLabel** value, QWidget* parent)
{
    auto* tile = new FillPanel(PhotoReviewPage::tint(0.09), 14, parent);
    tile->setObjectName(name);
    tile->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* column = WidgetStyle::columnLayout(tile, 8, {12, 12, 12, 12});
    column->addWidget(overviewSymbol(icon, 18, PhotoReviewPage::tint(), tile));
    *value = textLabel(QString(), AppFont::font(AppFont::kTitle3, QFont::Bold), AppTheme::ink(), tile);
    (*value)->setObjectName(QStringLiteral("photo-library-metric-value"));
    column->addWidget(*value);
    auto* caption = textLabel(title, AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), tile);
    caption->setObjectName(QStringLiteral("photo-library-metric-title"));
    column->addWidget(caption);
    return tile;
}

// Builds a scene's clickable row and registers its badge in m_sceneRows, which is how render
// reaches it later. The texts arrive already localized. A second call for the same scene would
// replace the registered badge, and the first row would no longer be updated.
QWidget* PhotoLibraryOverviewView::cleanupLink(AlbumSceneFilter scene, const QString& title, const QString& subtitle,
                                               const QString& icon, QWidget* parent)
{
    auto* row = new SceneRowButton(parent);
    row->setObjectName(QStringLiteral("photo-library-scene-") + AlbumSceneFilters::rawValue(scene));
    row->setAccessibleName(title);
    ToolSurface::apply(row, PhotoReviewPage::tint());
    auto* layout = WidgetStyle::rowLayout(row, 14, {16, 16, 16, 16});

    // A fixed 42 by 42 tile with the symbol centred, so the texts of all rows begin at the same
    // distance from the edge.
    auto* iconTile = new FillPanel(PhotoReviewPage::tint(0.12), 14, row);
    iconTile->setFixedSize(42, 42);
    auto* iconLayout = new QVBoxLayout(iconTile);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    iconLayout->addWidget(overviewSymbol(icon, 22, PhotoReviewPage::tint(), iconTile), 0, Qt::AlignCenter);
    layout->addWidget(iconTile, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    auto* titleLabel = textLabel(title, AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), row);
    titleLabel->setObjectName(QStringLiteral("photo-library-scene-title"));
    texts->addWidget(titleLabel);
    auto* subtitleLabel = textLabel(subtitle, AppFont::font(AppFont::kFootnote), AppTheme::mutedInk(), row);
    subtitleLabel->setObjectName(QStringLiteral("photo-library-scene-subtitle"));
    subtitleLabel->setWordWrap(true);
    texts->addWidget(subtitleLabel);
    // The texts take the stretch, which pushes the badge and the chevron to the trailing edge and
    // leaves the wrapping subtitle the remaining width.
    layout->addLayout(texts, 1);

    // The radius of -1 asks FillPanel for a capsule. The neutral fill is a starting value that
    // render replaces according to the count.
    auto* badge = new FillPanel(neutralFill(), -1, row);
    badge->setObjectName(QStringLiteral("photo-library-scene-badge"));
    auto* badgeLayout = new QHBoxLayout(badge);
    badgeLayout->setContentsMargins(8, 4, 8, 4);
    auto* badgeText =
        textLabel(QString(), AppFont::font(AppFont::kCaption, QFont::Medium), AppTheme::mutedInk(), badge);
    badgeText->setObjectName(QStringLiteral("photo-library-scene-badge-text"));
    badgeLayout->addWidget(badgeText);
    layout->addWidget(badge, 0, Qt::AlignVCenter);
    layout->addWidget(overviewSymbol(QStringLiteral("chevron.right"), 11, AppTheme::mutedInk(), row), 0,
                      Qt::AlignVCenter);

    // SceneRow stores the badge as a plain QWidget, but render casts it back to FillPanel, so what
    // is stored here must be a FillPanel.
    m_sceneRows[scene] = SceneRow{badge, badgeText};
    // The scene is captured by value, as the connection outlives this call.
    connect(row, &QAbstractButton::clicked, this, [this, scene] { openScene(scene); });
    return row;
}

QWidget* PhotoLibraryOverviewView::buildInfoCard(QWidget* parent)
{
    QVBoxLayout* column = nullptr;
    auto* card = overviewCard(QStringLiteral("photo-library-info-card"), 10, QStringLiteral("photo-library-info-title"),
                              QStringLiteral("下一步"), QStringLiteral("lightbulb.fill"), &column, parent);
    // clang-format off
    const QString info = AppLocalization::string(QStringLiteral("相似照片、大照片与视频和截图整理已在相册整理首页提供；这里按场景继续筛选。每项清理都会先让你预览和勾选，删除操作始终由你确认。"));
    // clang-format on
    auto* text = textLabel(info, AppFont::font(AppFont::kSubheadline), AppTheme::mutedInk(), card);
    text->setObjectName(QStringLiteral("photo-library-info-text"));
    text->setWordWrap(true);
    column->addWidget(text);
    return card;
}

void PhotoLibraryOverviewView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window restored from the task bar is not a new visit of the screen.
    if (!event->spontaneous() && !m_scenePage)
        refreshCounts();
}

// Starts a reading of the counts if access is granted and returns without waiting for it. Readings
// may overlap: with number 1 still running, a second call makes m_generation 2, the result of 1 is
// dropped because 1 != 2, and m_refreshing stays true until 2 arrives. Without access nothing is
// started and the number is not advanced.
void PhotoLibraryOverviewView::refreshCounts()
{
    if (!m_state.showsOverview())
        return;
    const quint64 generation = ++m_generation;
    m_refreshing = true;
    PhotoLibraryLookups::overviewCounts(this,
                                        [this, generation](const std::optional<PhotoLibraryOverviewCounts>& counts) {
                                            if (generation != m_generation)
                                                return; // a newer reading replaces this one
                                            m_refreshing = false;
                                            // No value means that the reading gave no counts; the
                                            // numbers already on screen stay as they are.
                                            if (!counts)
                                                return;
                                            m_state.counts = *counts;
                                            render();
                                        });
}

// The status is handled in a callback, so the page may still show the request section after this
// returns.
void PhotoLibraryOverviewView::requestAccess()
{
    PhotoLibraryLookups::access(PhotoLibrary::shared(), this,
                                [this](PhotoAuthorizationStatus status) { applyAuthorization(status); });
}

// The status is stored first because both calls below depend on it. render switches the section at
// once, with the counts known so far, and refreshCounts, which does nothing without access, brings
// the current ones later.
void PhotoLibraryOverviewView::applyAuthorization(PhotoAuthorizationStatus status)
{
    m_state.authorization = status;
    render();
    refreshCounts();
}

// Puts the scene's cleanup screen, under a bar with a back button, on top of the stack. Closing
// first keeps at most one scene page alive; if one was open, that also starts a reading, whose
// result updates the overview behind the new page.
void PhotoLibraryOverviewView::openScene(AlbumSceneFilter scene)
{
    closeScene();
    auto* page = WidgetStyle::namedWidget(QStringLiteral("photo-library-scene-page"), m_pages);
    auto* column = WidgetStyle::columnLayout(page, 0);

    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(20, 12, 20, 6);
    auto* back = new QPushButton(
        ButtonText::escaped(AppLocalization::format(QStringLiteral("mac.back-to.format"),
                                                    {AppLocalization::string(QStringLiteral("相册概览"))})),
        page);
    back->setObjectName(QStringLiteral("photo-library-scene-back"));
    back->setCursor(Qt::PointingHandCursor);
    back->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
    back->setIcon(SymbolImage::icon(QStringLiteral("chevron.left"), PhotoReviewPage::tint()));
    const int glyph = int(AppFont::scaled(11));
    back->setIconSize(QSize(glyph, glyph));
    // The first arg call takes two strings and fills %1 and %2 together; the two after it fill %3
    // and then %4, the lowest place left each time. Their order must match the placeholders.
    back->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: %3px;"
                                       " padding: 5px 10px; }"
                                       "QPushButton:hover { background: %4; }")
                            .arg(rgba(PhotoReviewPage::tint()), rgba(PhotoReviewPage::tint(0.10)))
                            .arg(int(AppFont::scaled(12)))
                            .arg(rgba(PhotoReviewPage::tint(0.18))));
    connect(back, &QPushButton::clicked, this, &PhotoLibraryOverviewView::closeScene);
    bar->addWidget(back);
    bar->addStretch(1);
    column->addLayout(bar);
    column->addWidget(AlbumSceneCleanupView::create(scene, page), 1);

    // From here until closeScene, show events and library changes start no reading of the counts.
    m_scenePage = page;
    m_pages->addWidget(page);
    m_pages->setCurrentWidget(page);
    // Escape goes back to the overview before it reaches the window (which closes the tool).
    OverlayEscape::install(page, [this] { closeScene(); });
}

// Returns to the overview; does nothing when no scene is open, so the back button, Escape and
// openScene can call it without checking.
void PhotoLibraryOverviewView::closeScene()
{
    if (!m_scenePage)
        return;
    QWidget* page = m_scenePage;
    // Cleared before the page is taken apart, so a nested call returns at the check above and a
    // show event of the overview counts as a visit again.
    m_scenePage = nullptr;
    m_pages->setCurrentIndex(0);
    m_pages->removeWidget(page);
    // removeWidget takes the page out of the stack without deleting it. The deletion is deferred
    // because this may run inside the click of the page's own back button, which has to exist
    // until its signal has been delivered.
    page->deleteLater();
    // Coming back from a scene is a new visit: the scene may have removed items.
    refreshCounts();
}

// Writes the whole state into the existing widgets: which section shows, the three numbers and
// each row's badge. It creates nothing and may be called any number of times, but not before
// build.
void PhotoLibraryOverviewView::render()
{
    const bool overview = m_state.showsOverview();
    m_requestSection->setVisible(!overview);
    m_overviewSection->setVisible(overview);

    const PhotoLibraryOverviewCounts& counts = m_state.counts;
    // The placeholder %lld stands for a 64-bit integer, hence the conversion to qlonglong here and
    // in the lines below.
    m_photoValue->setText(AppLocalization::format(QStringLiteral("%lld"), {qlonglong(counts.photoCount)}));
    m_videoValue->setText(AppLocalization::format(QStringLiteral("%lld"), {qlonglong(counts.videoCount)}));
    m_recentValue->setText(AppLocalization::format(QStringLiteral("%lld"), {qlonglong(counts.recentCount)}));

    for (const auto& [scene, row] : m_sceneRows) {
        const std::optional<qint64> count = counts.sceneCount(scene);
        const PhotoLibrarySceneBadgeStyle style = PhotoLibraryOverview::badgeStyle(count);
        // The text depends on whether there is a count, the colour on whether it is above 0. With
        // 12 the badge reads "12 项" in green, with 0 it reads "0 项" in muted ink, and without a
        // count it shows the prompt to open the scene, also muted.
        if (count) {
            row.badgeText->setText(AppLocalization::format(QStringLiteral("%lld 项"), {qlonglong(*count)}));
            row.badgeText->setFont(AppFont::font(AppFont::kCaption, QFont::DemiBold));
        } else {
            row.badgeText->setText(AppLocalization::string(QStringLiteral("点入识别")));
            row.badgeText->setFont(AppFont::font(AppFont::kCaption, QFont::Medium));
        }
        const bool positive = style == PhotoLibrarySceneBadgeStyle::positive;
        WidgetStyle::setTextColor(row.badgeText, positive ? PhotoReviewPage::tint() : AppTheme::mutedInk());
        // The cast holds because m_sceneRows is filled in cleanupLink alone, with a FillPanel as
        // the badge.
        static_cast<FillPanel*>(row.badge)->setFill(positive ? PhotoReviewPage::tint(0.12) : neutralFill());
        row.badge->setProperty("badgeStyle", EnumTexts::text(badgeStyleNames, style));
    }
}
