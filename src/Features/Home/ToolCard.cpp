/*
 * Draws a tool as a clickable card and runs a callback when it is clicked. layout() computes the
 * resting rectangles from the widget's size, and paintEvent() draws them, blending the resting and
 * hovered looks by m_hoverProgress, which runs from 0 to 1. The badge is a child label outside
 * that painting, so placeBadge() has to run whenever the size or the progress changes. Shadows are
 * blurred images, shared through a cache or held by the card. cardHeightForWidth() repeats the
 * vertical sums of layout(), so the two must be changed together.
 */
#include "Features/Home/ToolCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/KeyboardAccess.h"
#include "Shared/Components/ToolArtworkView.h"

#include <QEnterEvent>
#include <QFontMetricsF>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// These lengths are in logical pixels; code that allocates images multiplies them by the device
// pixel ratio itself.
constexpr double kPadding = 14;
constexpr double kCornerRadius = 14;
constexpr double kColumnSpacing = 14; // between the text column and the illustration
constexpr double kIconTile = 34;
constexpr double kIllustrationTile = 114;
// Smaller than its tile, so (114 - 104) / 2 = 5 of the tint shows on each side of the artwork.
constexpr double kArtwork = 104;
constexpr int kHoverDurationMs = 160;

// A drop shadow as the design states it: opacity of black, blur radius, vertical offset.
struct ShadowStyle {
    double opacity;
    double radius;
    double offsetY;
};

// In each pair, index 0 is the resting shadow and index 1 the hovered one; the drawing loops rely
// on that order.
constexpr ShadowStyle kCardShadow[2] = {{0.02, 4, 2}, {0.08, 10, 5}};
constexpr ShadowStyle kIconShadow[2] = {{0.08, 2.5, 1.5}, {0.16, 2.5, 1.5}};
constexpr ShadowStyle kTileShadow[2] = {{0.04, 3, 1.5}, {0.12, 7, 4}};

QColor withAlpha(QColor color, double alpha)
{
    // Scales the alpha the colour already has instead of replacing it: 0.5 with a factor of 0.4
    // becomes 0.2.
    color.setAlphaF(float(color.alphaF() * alpha));
    return color;
}

QColor mix(const QColor& a, const QColor& b, double t)
{
    // t has to stay within 0 to 1, so that the results remain in the range fromRgbF() accepts.
    const auto lerp = [t](float x, float y) { return x + (y - x) * float(t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

// Room (device pixels) a blurred shadow needs on each side of its shape.
int shadowPad(double radius, qreal dpr)
{
    // The blur's standard deviation is half the radius, so 1.5 radii cover three deviations, and 2
    // pixels are spare. Radius 10 at ratio 2 gives 32. drawShadow() calls this again to find the
    // shape inside the image, so both must get the same radius and ratio.
    return int(std::ceil(1.5 * radius * dpr)) + 2;
}

// Blurs one channel in place along rows (step 1) or columns (step = width) with a box of
// 2r+1 samples; values beyond the ends count as zero.
void boxBlur(std::vector<float>& values, int count, int lines, int step, int lineStep, int r)
{
    // Entry i holds the sum of the first i samples, so a box sum is one subtraction whatever the
    // size of r. It also makes working in place possible, since the original values are summed
    // before the line is overwritten.
    std::vector<float> prefix(size_t(count) + 1);
    const float scale = 1.0f / float(2 * r + 1);
    for (int line = 0; line < lines; ++line) {
        float* base = values.data() + size_t(line) * size_t(lineStep);
        prefix[0] = 0;
        for (int i = 0; i < count; ++i)
            prefix[size_t(i) + 1] = prefix[size_t(i)] + base[size_t(i) * size_t(step)];
        for (int i = 0; i < count; ++i) {
            const int lo = std::max(0, i - r);
            // The end is exclusive. With r = 2 and i = 1 the window covers samples 0 to 3, yet the
            // sum is still divided by 5, so the missing sample counts as zero and the edge fades.
            const int hi = std::min(count, i + r + 1);
            base[size_t(i) * size_t(step)] = (prefix[size_t(hi)] - prefix[size_t(lo)]) * scale;
        }
    }
}

// A black shadow of the alpha of `shape` (device pixels), blurred like a Gaussian whose
// standard deviation is half the blur radius (three box passes), padded by `pad` pixels on
// each side. The result has the pixel ratio of `shape`.
QImage blurredShadow(const QImage& shape, double radius, int pad)
{
    // A fixed 32-bit format lets the scan lines be read as QRgb, whatever the caller passed.
    const QImage source = shape.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int w = source.width() + 2 * pad;
    const int h = source.height() + 2 * pad;
    // Kept as floats so that the six one-dimensional passes do not each round to whole alpha
    // steps.
    std::vector<float> alpha(size_t(w) * size_t(h), 0.0f);
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            alpha[size_t(y + pad) * size_t(w) + size_t(x + pad)] = float(qAlpha(line[x]));
    }

    // The radius is in logical pixels but the samples are device pixels, hence the pixel ratio.
    const double sigma = radius * source.devicePixelRatio() / 2.0;
    // With a deviation this small the alpha is copied unblurred.
    if (sigma > 0.3) {
        // Box widths whose three passes approximate the Gaussian.
        const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
        // Widths are kept odd so that each box has a middle pixel and the shadow does not shift
        // sideways. The deviation is above 0.3 here, so the floor is at least 1.
        int lower = int(std::floor(ideal));
        if (lower % 2 == 0)
            --lower;
        // The number of passes that use the smaller width. For a deviation of 5 the ideal width is
        // about 10.05, lower becomes 9, m is -60 / -40 = 1.5 and rounds to 2, so the passes are 9,
        // 9 and 11 wide.
        const double m = (12.0 * sigma * sigma - 3.0 * lower * lower - 12.0 * lower - 9.0) / (-4.0 * lower - 4.0);
        for (int pass = 0; pass < 3; ++pass) {
            const int width = pass < std::lround(m) ? lower : lower + 2;
            const int r = (width - 1) / 2;
            // A square box blur splits into rows and then columns: first w samples in each of h
            // rows, then h samples in each of w columns, with the two steps swapped.
            boxBlur(alpha, w, h, 1, w, r);
            boxBlur(alpha, h, w, w, 1, r);
        }
    }

    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            line[x] = qRgba(0, 0, 0, std::clamp(int(std::lround(alpha[size_t(y) * size_t(w) + size_t(x)])), 0, 255));
    }
    // drawShadow() reads the ratio from the image to work out the padding, so it has to be set.
    result.setDevicePixelRatio(source.devicePixelRatio());
    return result;
}

// The shadow of a rounded rectangle; all cards of a size share one image.
QImage roundedRectShadow(const QSizeF& size, double cornerRadius, double radius, qreal dpr)
{
    // Shared by all cards without a lock, which relies on painting staying on the GUI thread.
    static QHash<QString, QImage> cache;
    // Holds everything the pixels depend on. Opacity and offset are left out because drawShadow()
    // applies them while drawing.
    const QString key =
        QStringLiteral("%1x%2/%3/%4@%5").arg(size.width()).arg(size.height()).arg(cornerRadius).arg(radius).arg(dpr);
    auto it = cache.find(key);
    if (it != cache.end())
        return it.value();
    // Resizing produces new card sizes and so new keys; beyond 64 entries the whole cache is
    // emptied, and what is still needed is rebuilt on the next paint.
    if (cache.size() > 64)
        cache.clear();
    QImage shape(QSize(int(std::ceil(size.width() * dpr)), int(std::ceil(size.height() * dpr))),
                 QImage::Format_ARGB32_Premultiplied);
    shape.setDevicePixelRatio(dpr);
    shape.fill(Qt::transparent);
    {
        // The enclosing block ends this painter before the shape is read for blurring.
        QPainter p(&shape);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedRect(QRectF(QPointF(0, 0), size), cornerRadius), Qt::black);
    }
    return cache.insert(key, blurredShadow(shape, radius, shadowPad(radius, dpr))).value();
}

// Draws a shadow image made for a shape whose top-left corner is at `origin`.
void drawShadow(QPainter& p, const QImage& shadow, const QPointF& origin, const ShadowStyle& style, double opacity)
{
    if (opacity <= 0.0 || shadow.isNull())
        return;
    const qreal dpr = shadow.devicePixelRatio();
    // Back in logical pixels. For radius 10 at ratio 1 the padding is 17, so with an offset of 5
    // the image starts 17 to the left of the shape and 12 above it.
    const double pad = shadowPad(style.radius, dpr) / dpr;
    p.save();
    // Multiplies by the painter's present opacity, so a fade set by the caller would still count.
    p.setOpacity(p.opacity() * style.opacity * opacity);
    p.drawImage(origin + QPointF(-pad, style.offsetY - pad), shadow);
    p.restore();
}

// Crossfades the resting and hovered shadows of a rounded rectangle.
void drawRoundedShadow(QPainter& p, const QRectF& rect, double cornerRadius, const ShadowStyle (&styles)[2], double t,
                       qreal dpr)
{
    for (int hovered = 0; hovered < 2; ++hovered) {
        // The weights add up to 1. A card at rest has t = 0 and skips the hovered shadow, so that
        // image is not made until the first hover.
        const double weight = hovered ? t : 1.0 - t;
        if (weight > 0.0)
            drawShadow(p, roundedRectShadow(rect.size(), cornerRadius, styles[hovered].radius, dpr), rect.topLeft(),
                       styles[hovered], weight);
    }
}

// Moves each colour towards its luminance, as a saturation of `amount` (1 leaves it).
void desaturate(QImage& image, double amount)
{
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = line[x];
            // The weights sum to 1, so greys stay as they are. For (200, 100, 50) the luminance is
            // 117.65, and an amount of 0.88 takes red to 190. With an amount from 0 to 1 a channel
            // stays between its old value and the luminance, so premultiplied pixels remain valid.
            const double luma = 0.2126 * qRed(c) + 0.7152 * qGreen(c) + 0.0722 * qBlue(c);
            const auto channel = [&](int v) {
                return std::clamp(int(std::lround(luma + (v - luma) * amount)), 0, 255);
            };
            line[x] = qRgba(channel(qRed(c)), channel(qGreen(c)), channel(qBlue(c)), qAlpha(c));
        }
    }
}

QFont titleFont()
{
    return AppFont::font(15, QFont::Bold);
}
QFont subtitleFont()
{
    return AppFont::font(12);
}
QFont footerFont()
{
    return AppFont::font(11.5, QFont::Medium);
}

// The description wrapped to at most two lines, the second elided when more text follows.
QStringList subtitleLines(const QString& text, double width)
{
    // A column squeezed to nothing gives no lines, and callers then count the description's height
    // as 0.
    if (text.isEmpty() || width <= 0)
        return {};
    const QFont font = subtitleFont();
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Setting the width is what decides how much text the line takes, so it comes before
        // textLength() is read.
        line.setLineWidth(width);
        if (lines.size() == 1) {
            // Takes all the text from here on, not just this line's share, so that elidedText()
            // can tell whether anything is cut; text that fits comes back unchanged.
            const QString rest = text.mid(line.textStart()).trimmed();
            lines << QFontMetricsF(font).elidedText(rest, Qt::ElideRight, width);
            break;
        }
        lines << text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return lines;
}

} // namespace

// Rectangles in widget coordinates for the card at rest. The hover enlargement is added later, by
// the painter's transform and, for the badge, by placeBadge().
struct ToolCard::Layout {
    QRectF card;
    QRectF iconTile;
    QRectF badge;
    QRectF title;
    QRectF subtitle;
    QStringList subtitleLines;
    QRectF footer;
    QRectF tile;
};

ToolCard::ToolCard(const ToolDefinition& tool, bool isNew, std::function<void()> onSelect, QWidget* parent)
    : QAbstractButton(parent), m_tool(tool), m_isNew(isNew), m_onSelect(std::move(onSelect)),
      m_title(AppLocalization::string(tool.titleKey)), m_subtitle(AppLocalization::string(tool.subtitleKey))
{
    setObjectName(QStringLiteral("tool-card-") + tool.id);
    // The margin around the card holds only shadow and focus ring, so what lies behind the widget
    // has to show through.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::TabFocus);
    setProperty(KeyboardAccess::kOwnFocusRing, true);
    // Moves must arrive with no button held, because the pointer can cross from the shadow margin
    // onto the card without a new enter event.
    setMouseTracking(true);
    // No setText: an "&" in a title would become a keyboard mnemonic.
    setAccessibleName(m_title);
    setAccessibleDescription(m_subtitle);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);

    m_badge = new QLabel(this);
    // Lets clicks and moves over the badge reach the card.
    m_badge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_badge->setAlignment(Qt::AlignCenter);
    const QColor badgeColor = isNew ? AppTheme::systemOrange() : AppTheme::mutedInk();
    const QColor badgeFill = isNew ? withAlpha(AppTheme::systemOrange(), 0.12) : withAlpha(AppTheme::ink(), 0.05);
    m_badge->setFont(AppFont::font(10, isNew ? QFont::Bold : QFont::Medium));
    // Fixed here, ahead of any layout, because layout() and cardHeightForWidth() read the label's
    // height for the top row.
    const int badgeHeight = int(std::lround(QFontMetricsF(m_badge->font()).height() + 5));
    m_badge->setFixedHeight(badgeHeight);
    // The padding of 6 on each side is the 12 that layout() adds to the text width and
    // placeBadge() takes off again.
    m_badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: %3px; padding: 0 6px; }")
                               .arg(badgeColor.name(QColor::HexArgb), badgeFill.name(QColor::HexArgb))
                               .arg(badgeHeight / 2));
    m_badge->setObjectName(isNew ? QStringLiteral("tool-card-new-badge") : QStringLiteral("tool-card-category"));
    m_badge->setText(badgeText());

    m_hoverAnimation = new QVariantAnimation(this);
    m_hoverAnimation->setDuration(kHoverDurationMs);
    m_hoverAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_hoverAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_hoverProgress = value.toDouble();
        placeBadge();
        update();
    });

    // Copied first: the callback may close the page that owns this card.
    connect(this, &QAbstractButton::clicked, this, [this] {
        const std::function<void()> select = m_onSelect;
        if (select)
            select();
    });
}

ToolCard::~ToolCard() = default;

QMargins ToolCard::shadowMargins()
{
    // Deepest at the bottom because the shadows are offset downwards. The room also has to hold
    // the focus ring, which reaches 4 beyond the card: 3 of distance and half of the 2 wide pen.
    return QMargins(12, 8, 12, 14);
}

QRect ToolCard::cardRect() const
{
    return rect().marginsRemoved(shadowMargins());
}

int ToolCard::cardHeightForWidth(int cardWidth) const
{
    // What is left for text beside the illustration: a card 308 wide leaves 308 - 28 - 14 - 114 =
    // 152.
    const double columnWidth = cardWidth - 2 * kPadding - kColumnSpacing - kIllustrationTile;
    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    const QFontMetricsF footer(footerFont());
    const qsizetype lines = subtitleLines(m_subtitle, columnWidth).size();
    // Two lines take one line spacing plus one line height, which matches how paintEvent() steps
    // from line to line.
    const double subtitleHeight = lines == 0 ? 0 : (lines - 1) * subtitle.lineSpacing() + subtitle.height();
    const double rowHeight = std::max<double>(kIconTile, m_badge->height());
    // The footer holds text and an arrow of this scaled size, so the taller one decides.
    const double footerHeight = std::max(footer.height(), AppFont::scaled(11.5));
    // Row, text column, the spacer (at least 4) and the footer, 8 apart.
    const double column = rowHeight + 8 + title.height() + 4 + subtitleHeight + 8 + 4 + 8 + footerHeight;
    // The illustration sets a floor: however short the text is, the card is at least 114 + 28 =
    // 142 high.
    return int(std::ceil(std::max(kIllustrationTile, column) + 2 * kPadding));
}

QSize ToolCard::sizeHint() const
{
    const int width = 308;
    // The height is worked out for the card alone, and the shadow room is added around it
    // afterwards: 308 becomes 332 wide.
    return QSize(width, cardHeightForWidth(width)).grownBy(shadowMargins());
}

ToolCard::Layout ToolCard::layout() const
{
    Layout l;
    l.card = QRectF(cardRect());
    const QRectF content = l.card.adjusted(kPadding, kPadding, -kPadding, -kPadding);
    l.tile = QRectF(content.right() - kIllustrationTile, content.center().y() - kIllustrationTile / 2,
                    kIllustrationTile, kIllustrationTile);
    const double left = content.left();
    // Held at 0 when the widget is narrower than its fixed parts, so no rectangle below gets a
    // negative width.
    const double columnWidth = std::max(0.0, l.tile.left() - kColumnSpacing - left);

    const double rowHeight = std::max<double>(kIconTile, m_badge->height());
    // Icon and badge share this centre line, so they stay aligned whichever of them is taller.
    const double rowCentre = content.top() + rowHeight / 2;
    l.iconTile = QRectF(left, rowCentre - kIconTile / 2, kIconTile, kIconTile);
    const double badgeLeft = l.iconTile.right() + 8;
    // Measured from the full text, not from the label, whose text may already be shortened. In a
    // column of 152 the badge can take at most 152 - 34 - 8 = 110.
    const double badgeWidth = std::min(std::ceil(QFontMetricsF(m_badge->font()).horizontalAdvance(badgeText())) + 12,
                                       std::max(0.0, left + columnWidth - badgeLeft));
    l.badge = QRectF(badgeLeft, rowCentre - m_badge->height() / 2.0, badgeWidth, m_badge->height());

    const QFontMetricsF title(titleFont());
    const QFontMetricsF subtitle(subtitleFont());
    const QFontMetricsF footer(footerFont());
    l.title = QRectF(left, content.top() + rowHeight + 8, columnWidth, title.height());
    l.subtitleLines = subtitleLines(m_subtitle, columnWidth);
    const double subtitleHeight =
        l.subtitleLines.isEmpty() ? 0 : (l.subtitleLines.size() - 1) * subtitle.lineSpacing() + subtitle.height();
    l.subtitle = QRectF(left, l.title.bottom() + 4, columnWidth, subtitleHeight);
    const double footerHeight = std::max(footer.height(), AppFont::scaled(11.5));
    // Anchored to the bottom of the card, so spare height ends up between the description and the
    // footer.
    l.footer = QRectF(left, content.bottom() - footerHeight, columnWidth, footerHeight);
    return l;
}

bool ToolCard::isTitleElided() const
{
    return QFontMetricsF(titleFont()).horizontalAdvance(m_title) > layout().title.width();
}

QString ToolCard::badgeText() const
{
    return m_isNew ? AppLocalization::string(QStringLiteral("mac.tag.new")) : ToolCategories::title(m_tool.category);
}

void ToolCard::placeBadge()
{
    const Layout l = layout();
    // The badge is a child widget, so it follows the card's hover enlargement by position.
    const double scale = 1.0 + 0.015 * m_hoverProgress;
    // Scales the distance from the card's centre, as the painter does for the rest: at full hover,
    // a badge centred 100 from it moves to 101.5. The label's own size stays the same.
    const QPointF centre = l.card.center() + (l.badge.center() - l.card.center()) * scale;
    const QSize size(int(std::lround(l.badge.width())), int(std::lround(l.badge.height())));
    m_badge->setFixedWidth(size.width());
    // Shortened afresh from the full text each time, so the badge regains its letters when the
    // card widens.
    m_badge->setText(
        QFontMetricsF(m_badge->font()).elidedText(badgeText(), Qt::ElideRight, std::max(0, size.width() - 12)));
    m_badge->move(
        QPoint(int(std::lround(centre.x() - size.width() / 2.0)), int(std::lround(centre.y() - size.height() / 2.0))));
}

void ToolCard::prepareTile(qreal dpr)
{
    // The images depend only on the tool and the pixel ratio, so they are rebuilt just when the
    // card is painted at another ratio, not on resize or hover.
    if (!m_tileImage.isNull() && qFuzzyCompare(m_tileImage.devicePixelRatio(), dpr))
        return;
    const int side = int(std::ceil(kIllustrationTile * dpr));
    m_tileImage = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
    m_tileImage.setDevicePixelRatio(dpr);
    m_tileImage.fill(Qt::transparent);

    const int artSide = int(std::ceil(kArtwork * dpr));
    QImage art(artSide, artSide, QImage::Format_ARGB32_Premultiplied);
    art.setDevicePixelRatio(dpr);
    art.fill(Qt::transparent);
    {
        // The artwork gets an image of its own so that the desaturation below touches it and not
        // the tint. The block ends the painter before the pixels are changed.
        QPainter p(&art);
        p.setRenderHint(QPainter::Antialiasing);
        p.setClipPath(roundedRect(QRectF(0, 0, kArtwork, kArtwork), 12));
        ToolArtworkView::paintCell(p, QRectF(0, 0, kArtwork, kArtwork), m_tool.artwork);
    }
    if (m_tool.category == ToolCategory::Documents)
        desaturate(art, 0.88);

    {
        QPainter p(&m_tileImage);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(roundedRect(QRectF(0, 0, kIllustrationTile, kIllustrationTile), 15),
                   withAlpha(AppTheme::accent(m_tool.category), 0.08));
        const double inset = (kIllustrationTile - kArtwork) / 2;
        p.drawImage(QPointF(inset, inset), art);
    }
    // The shadow follows what the tile shows: faint for the tint, fuller under the artwork.
    for (int hovered = 0; hovered < 2; ++hovered)
        m_tileShadows[hovered] =
            blurredShadow(m_tileImage, kTileShadow[hovered].radius, shadowPad(kTileShadow[hovered].radius, dpr));
}

void ToolCard::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    // Must come before the drawing below, which uses the tile image and its two shadows.
    prepareTile(dpr);
    const Layout l = layout();
    const double t = m_hoverProgress;

    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);

    // Drawn before the transform is set, so the ring keeps its size while the card grows inside
    // it.
    if (m_focusRing && hasFocus()) {
        p.setPen(QPen(AppTheme::teal(), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(l.card.adjusted(-3, -3, 3, 3), kCornerRadius + 3, kCornerRadius + 3);
    }

    const QPointF centre = l.card.center();
    const double cardScale = 1.0 + 0.015 * t;
    // Moving to the centre, scaling and moving back keeps the centre in place; scaling alone would
    // push the card away from the widget's top-left corner.
    p.translate(centre);
    p.scale(cardScale, cardScale);
    p.translate(-centre);

    drawRoundedShadow(p, l.card, kCornerRadius, kCardShadow, t, dpr);
    const QPainterPath cardPath = roundedRect(l.card, kCornerRadius);
    p.fillPath(cardPath, Qt::white);
    const double outlineWidth = 1.0 + 0.5 * t;
    p.setPen(QPen(mix(withAlpha(AppTheme::ink(), 0.06), withAlpha(AppTheme::teal(), 0.4), t), outlineWidth));
    p.setBrush(Qt::NoBrush);
    p.drawPath(cardPath);

    // Icon tile.
    drawRoundedShadow(p, l.iconTile, 9, kIconShadow, t, dpr);
    const IconGradient gradient = AppTheme::iconGradient(m_tool.id, m_tool.category);
    QLinearGradient fill(l.iconTile.topLeft(), l.iconTile.bottomRight());
    fill.setColorAt(0, gradient.first);
    fill.setColorAt(1, gradient.second);
    p.fillPath(roundedRect(l.iconTile, 9), fill);
    const double symbol = 16;
    p.drawImage(QRectF(l.iconTile.center() - QPointF(symbol / 2, symbol / 2), QSizeF(symbol, symbol)),
                SymbolImage::image(m_tool.systemImage, QSize(int(symbol), int(symbol)), Qt::white, dpr));

    // Title and description.
    p.setPen(AppTheme::ink());
    p.setFont(titleFont());
    const QFontMetricsF titleMetrics(p.font());
    // drawText() with a point takes the baseline, so the ascent is added to the top of the
    // rectangle.
    p.drawText(QPointF(l.title.left(), l.title.top() + titleMetrics.ascent()),
               titleMetrics.elidedText(m_title, Qt::ElideRight, l.title.width()));
    p.setPen(AppTheme::mutedInk());
    p.setFont(subtitleFont());
    const QFontMetricsF subtitleMetrics(p.font());
    for (qsizetype i = 0; i < l.subtitleLines.size(); ++i)
        p.drawText(QPointF(l.subtitle.left(),
                           l.subtitle.top() + subtitleMetrics.ascent() + double(i) * subtitleMetrics.lineSpacing()),
                   l.subtitleLines.at(i));

    // Footer.
    p.setFont(footerFont());
    const QFontMetricsF footerMetrics(p.font());
    const QString openTool = AppLocalization::string(QStringLiteral("mac.open-tool"));
    const double arrowSize = AppFont::scaled(11.5);
    // Leaves room for the gap of 4 and the arrow: in a column of 152 with an arrow of 11.5, the
    // text gets at most 136.5.
    const double textWidth = std::min(footerMetrics.horizontalAdvance(openTool), l.footer.width() - 4 - arrowSize);
    p.setPen(mix(AppTheme::mutedInk(), AppTheme::teal(), t));
    p.drawText(QPointF(l.footer.left(), l.footer.center().y() - footerMetrics.height() / 2 + footerMetrics.ascent()),
               footerMetrics.elidedText(openTool, Qt::ElideRight, textWidth));
    const QRectF arrow(l.footer.left() + textWidth + 4, l.footer.center().y() - arrowSize / 2, arrowSize, arrowSize);
    // The symbol is requested in whole pixels, rounded up, and then drawn into the exact
    // rectangle: 11.5 asks for 12.
    const QSize arrowPixels(int(std::ceil(arrowSize)), int(std::ceil(arrowSize)));
    // The symbol switches at once with m_hovered, while the colour of the text beside it follows
    // the animation.
    p.drawImage(arrow, m_hovered ? SymbolImage::image(QStringLiteral("arrow.right.circle.fill"), arrowPixels,
                                                      AppTheme::teal(), dpr)
                                 : SymbolImage::image(QStringLiteral("arrow.up.right"), arrowPixels,
                                                      withAlpha(AppTheme::mutedInk(), 0.6), dpr));

    // Illustration tile, enlarged a little more than the card on hover.
    const QPointF tileCentre = l.tile.center();
    // Applied on top of the card's transform, which is still active: at full hover the tile is
    // 1.015 x 1.04, about 1.056 times its resting size.
    const double tileScale = 1.0 + 0.04 * t;
    p.translate(tileCentre);
    p.scale(tileScale, tileScale);
    p.translate(-tileCentre);
    for (int hovered = 0; hovered < 2; ++hovered)
        drawShadow(p, m_tileShadows[hovered], l.tile.topLeft(), kTileShadow[hovered], hovered ? t : 1.0 - t);
    p.drawImage(l.tile.topLeft(), m_tileImage);
}

void ToolCard::resizeEvent(QResizeEvent* event)
{
    QAbstractButton::resizeEvent(event);
    // The badge's position and shortened text come from layout(), which depends on the size.
    placeBadge();
    // In a narrow column the one-line title is cut; the pointer can still read it whole.
    setToolTip(isTitleElided() ? m_title : QString());
}

void ToolCard::setHovered(bool hovered)
{
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    m_hoverAnimation->stop();
    // Starts from the progress reached so far, so a pointer that leaves halfway through makes the
    // card turn back without a jump.
    m_hoverAnimation->setStartValue(m_hoverProgress);
    m_hoverAnimation->setEndValue(hovered ? 1.0 : 0.0);
    m_hoverAnimation->start();
    // Repaints now for the arrow, which depends on m_hovered and not on the animation's value.
    update();
}

void ToolCard::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    // The widget includes the shadow margin, so entering it does not yet mean the pointer is on
    // the card.
    setHovered(cardRect().contains(event->position().toPoint()));
}

void ToolCard::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    setHovered(false);
}

void ToolCard::mouseMoveEvent(QMouseEvent* event)
{
    // Checked on every move, so the hover also ends when the pointer passes from the card into the
    // margin while still inside the widget.
    setHovered(cardRect().contains(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void ToolCard::hideEvent(QHideEvent* event)
{
    // A card filtered out under the pointer gets no leave event; it must come back at rest.
    m_hovered = false;
    // Reset directly and not through setHovered(), which would start an animation back to rest.
    m_hoverAnimation->stop();
    m_hoverProgress = 0.0;
    placeBadge();
    QAbstractButton::hideEvent(event);
}

void ToolCard::focusInEvent(QFocusEvent* event)
{
    // A click gives no ring; the keyboard (Tab, arrows, Escape back from a tool) does.
    m_focusRing = event->reason() != Qt::MouseFocusReason;
    QAbstractButton::focusInEvent(event);
}

void ToolCard::focusOutEvent(QFocusEvent* event)
{
    m_focusRing = false;
    QAbstractButton::focusOutEvent(event);
}

void ToolCard::keyPressEvent(QKeyEvent* event)
{
    // Holding the key opens the tool once, as repeats are left out. The keypad's Enter carries
    // KeypadModifier, so that one is masked; with Ctrl, Alt or Shift the key goes to the base
    // class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !event->isAutoRepeat()
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        // Takes the same path as a mouse click. No member is used afterwards, because the callback
        // may close the page that owns the card.
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

bool ToolCard::hitButton(const QPoint& pos) const
{
    // QAbstractButton asks this on press and release, so the shadow margin does not act as part of
    // the button.
    return cardRect().contains(pos);
}
