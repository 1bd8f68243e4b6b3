/*
 * Builds the notice shown after a deletion and animates its arrival. The constructor creates the
 * widgets once, and render() fills in their texts and the size pill from the stored count and
 * bytes. Becoming visible triggers showEvent(), which installs a graphics effect and starts the
 * animation that drives it; at the end the effect is removed and the widget paints directly again.
 * The close button only calls the stored callback, so hiding the banner is left to its owner,
 * through showDeletion() for example.
 */
#include "Features/Organization/PhotoLibrary/PhotoLibrarySafeDeleteBanner.h"

#include "Features/Organization/PhotoLibrary/PhotoReviewPage.h"
#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/ByteCountFormatter.h"
#include "Shared/Components/ButtonText.h"
#include "Shared/Components/WidgetStyle.h"

#include <QDesktopServices>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {
constexpr int kHorizontalPadding = 14;
constexpr int kBannerVPadding = 10;
constexpr qreal kBannerCorner = 14;
constexpr int kAppearanceMs = 260;
constexpr qreal kSlideDistance = 24;

QColor bannerGreen(double opacity = 1.0)
{
    QColor c = AppTheme::systemGreen();
    c.setAlphaF(float(opacity));
    return c;
}

using WidgetStyle::rgba;

QPixmap bannerSymbol(const QString& name, int side, const QColor& color, qreal ratio)
{
    return QPixmap::fromImage(SymbolImage::image(name, QSize(side, side), color, ratio));
}

// Draws the banner moved up and faded while it appears, without disturbing the layout.
class SlideFadeEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    void setProgress(qreal progress)
    {
        m_progress = progress;
        update();
    }

    // Adds the slide distance above the widget, since the raised drawing would otherwise be cut
    // off. A source from y 0 to 60 gets bounds from -24 to 60.
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, -kSlideDistance, 0, 0); }

protected:
    void draw(QPainter* painter) override
    {
        QPoint offset;
        // The offset tells where the grabbed picture belongs in the painter's logical coordinates;
        // the slide is added to it.
        const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(m_progress);
        // At progress 0 the picture sits 24 above its place and is fully transparent, at 0.5 it
        // sits 12 above at half opacity, and at 1 it is in place.
        painter->drawPixmap(QPointF(offset) + QPointF(0, -(1 - m_progress) * kSlideDistance), pixmap);
        painter->restore();
    }

private:
    qreal m_progress = 1;
};
} // namespace

PhotoLibrarySafeDeleteBanner::PhotoLibrarySafeDeleteBanner(QWidget* parent)
    : QWidget(parent), m_appearance(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("photo-safe-delete-banner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const qreal ratio = devicePixelRatioF();

    auto* column =
        WidgetStyle::columnLayout(this, 8, {kHorizontalPadding, kBannerVPadding, kHorizontalPadding, kBannerVPadding});

    auto* topRow = new QHBoxLayout;
    topRow->setSpacing(10);
    auto* shield = new QLabel(this);
    shield->setObjectName(QStringLiteral("safe-delete-banner-icon"));
    const int shieldSide = int(std::lround(AppFont::scaled(AppFont::kTitle3) * 1.1));
    shield->setFixedSize(shieldSide, shieldSide);
    shield->setPixmap(bannerSymbol(QStringLiteral("checkmark.shield.fill"), shieldSide, bannerGreen(), ratio));
    topRow->addWidget(shield, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    m_titleLabel =
        WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kSubheadline, QFont::DemiBold), AppTheme::ink(), this);
    m_titleLabel->setObjectName(QStringLiteral("safe-delete-banner-title"));
    m_sizePill = new QLabel(this);
    m_sizePill->setObjectName(QStringLiteral("safe-delete-banner-size"));
    m_sizePill->setTextFormat(Qt::PlainText);
    const QFont pillFont = AppFont::font(AppFont::kCaption2, QFont::Bold);
    m_sizePill->setFont(pillFont);
    // A font height of 14 gives a pill 17 high with a corner radius of 17 / 2 = 8, which makes the
    // ends round. The height is fixed so that the radius keeps fitting.
    const int pillHeight = QFontMetrics(pillFont).height() + 3;
    m_sizePill->setFixedHeight(pillHeight);
    m_sizePill->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px;"
                                             " padding: 0px 6px; }")
                                  .arg(rgba(bannerGreen()), rgba(bannerGreen(0.12)))
                                  .arg(pillHeight / 2));
    titleRow->addWidget(m_titleLabel);
    titleRow->addWidget(m_sizePill);
    titleRow->addStretch(1);
    m_noteLabel = WidgetStyle::textLabel(QString(), AppFont::font(AppFont::kCaption), AppTheme::mutedInk(), this);
    m_noteLabel->setObjectName(QStringLiteral("safe-delete-banner-note"));
    m_noteLabel->setWordWrap(true);
    lines->addLayout(titleRow);
    lines->addWidget(m_noteLabel);
    // The stretch gives the text column all the spare width, which keeps the close button at the
    // right edge.
    topRow->addLayout(lines, 1);
    topRow->addSpacing(4);

    m_closeButton = new QToolButton(this);
    m_closeButton->setObjectName(QStringLiteral("safe-delete-banner-close"));
    m_closeButton->setCursor(Qt::PointingHandCursor);
    m_closeButton->setAutoRaise(true);
    const int closeSide = QFontMetrics(AppFont::font(AppFont::kCaption2, QFont::Bold)).height() - 2;
    m_closeButton->setIcon(QIcon(bannerSymbol(QStringLiteral("xmark"), closeSide, AppTheme::mutedInk(), ratio)));
    m_closeButton->setIconSize(QSize(closeSide, closeSide));
    m_closeButton->setStyleSheet(
        QStringLiteral("QToolButton { border: none; background: transparent; padding: 4px; }"));
    m_closeButton->setAccessibleName(AppLocalization::string(QStringLiteral("common.close-hint")));
    m_closeButton->setToolTip(m_closeButton->accessibleName());
    // The callback is looked up at the click, so it can be set or replaced after construction, and
    // an unset one does nothing.
    connect(m_closeButton, &QToolButton::clicked, this, [this] {
        if (m_onDismiss)
            m_onDismiss();
    });
    topRow->addWidget(m_closeButton, 0, Qt::AlignVCenter);
    column->addLayout(topRow);

    auto* linkRow = new QHBoxLayout;
    linkRow->addStretch(1);
    m_linkButton = new QPushButton(this);
    m_linkButton->setObjectName(QStringLiteral("safe-delete-banner-link"));
    m_linkButton->setCursor(Qt::PointingHandCursor);
    m_linkButton->setFlat(true);
    const QFont linkFont = AppFont::font(AppFont::kCaption, QFont::Medium);
    m_linkButton->setFont(linkFont);
    const int linkSide = QFontMetrics(linkFont).height() - 2;
    m_linkButton->setIcon(WidgetStyle::symbolWithGap(QStringLiteral("arrow.up.forward.app"), linkSide, 4,
                                                     PhotoReviewPage::tint(), ratio));
    // The icon is 4 wider than its symbol to keep a gap before the text. For a symbol side of 12
    // the size is 16 by 12; leaving the gap out here would shrink the icon.
    m_linkButton->setIconSize(QSize(linkSide + 4, linkSide));
    m_linkButton->setStyleSheet(QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                                               " padding: 2px 0px; }"
                                               "QPushButton:pressed { color: %2; }")
                                    .arg(rgba(PhotoReviewPage::tint()), rgba(PhotoReviewPage::tint().darker(130))));
    connect(m_linkButton, &QPushButton::clicked, this, [] {
        const QUrl url = photosRedirectUrl();
        if (url.isValid())
            QDesktopServices::openUrl(url);
    });
    linkRow->addWidget(m_linkButton);
    column->addLayout(linkRow);

    m_appearance->setStartValue(0.0);
    m_appearance->setEndValue(1.0);
    m_appearance->setDuration(kAppearanceMs);
    m_appearance->setEasingCurve(QEasingCurve::OutCubic);
    // The cast gives null when no effect is installed, and the value is then ignored. qobject_cast
    // is no option here because SlideFadeEffect has no Q_OBJECT.
    connect(m_appearance, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        if (auto* effect = dynamic_cast<SlideFadeEffect*>(graphicsEffect()))
            effect->setProgress(value.toReal());
    });
    // Drawn directly again once in place.
    connect(m_appearance, &QVariantAnimation::finished, this, [this] { setGraphicsEffect(nullptr); });

    // Stays last, because render() writes to labels and buttons created above.
    render();
}

QUrl PhotoLibrarySafeDeleteBanner::photosRedirectUrl()
{
    return QUrl(QStringLiteral("photos-redirect://"));
}

// Hiding keeps the stored numbers. Calling this for a banner that is already visible updates the
// texts without sliding in again, since no new show event arrives.
void PhotoLibrarySafeDeleteBanner::showDeletion(bool shown, int count, qint64 bytes)
{
    setVisible(shown);
    if (!shown)
        return;
    m_deletedCount = count;
    m_deletedBytes = bytes;
    render();
}

void PhotoLibrarySafeDeleteBanner::render()
{
    m_titleLabel->setText(AppLocalization::formatCount(m_deletedCount, L10N_KEY("photo.safe-delete-banner.one.format"),
                                                       L10N_KEY("photo.safe-delete-banner.format"), {m_deletedCount}));
    // Zero or a negative size hides the pill, and its old text is left alone until a measured size
    // arrives.
    m_sizePill->setVisible(m_deletedBytes >= 1);
    if (m_deletedBytes >= 1)
        m_sizePill->setText(
            AppLocalization::format(QStringLiteral("释放 %@"), {ByteCountFormatter::fileString(m_deletedBytes)}));
    m_noteLabel->setText(
        AppLocalization::string(QStringLiteral("已安全移至系统「最近删除」，30 天内可在系统相册随时一键复原")));
    // A button treats a single ampersand in its text as a shortcut marker, so the text is escaped
    // first.
    m_linkButton->setText(ButtonText::escaped(AppLocalization::string(QStringLiteral("前往系统相册查看"))));
}

bool PhotoLibrarySafeDeleteBanner::isAppearing() const
{
    return m_appearance->state() == QAbstractAnimation::Running;
}

void PhotoLibrarySafeDeleteBanner::finishAppearance()
{
    // stop() does not emit finished(), so the handler that removes the effect is not called and
    // the effect has to be removed here. Otherwise the banner could stay half faded.
    m_appearance->stop();
    setGraphicsEffect(nullptr);
}

void PhotoLibrarySafeDeleteBanner::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored, and must not replay the slide.
    if (event->spontaneous())
        return;
    auto* effect = new SlideFadeEffect(this);
    // Set before the effect is installed, so the first frame is already transparent instead of
    // flashing the whole banner. Installing it deletes an effect left from an earlier appearance.
    effect->setProgress(0);
    setGraphicsEffect(effect);
    // start() does nothing on a running animation, so it is stopped first to begin again from 0.
    m_appearance->stop();
    m_appearance->start();
}

void PhotoLibrarySafeDeleteBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 wide border on the outermost pixels. For a width of 100
    // the box runs from 0.5 to 99.5, so the border stays inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(bannerGreen(0.25), 1));
    p.setBrush(bannerGreen(0.09));
    p.drawRoundedRect(box, kBannerCorner, kBannerCorner);
}
