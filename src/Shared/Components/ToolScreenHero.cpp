/*
 * Builds a tool screen's header card and paints its decoration by hand. The constructor resolves
 * the artwork once, then lays out an empty icon slot, a column of texts and, when artwork was
 * found, an artwork slot at the end. The layout decides where the slots sit; paintEvent reads
 * their geometry back and draws the card, the icon tile and the artwork's tint beneath the child
 * widgets. A slot resized in the constructor therefore takes its painted tile with it.
 */
#include "Shared/Components/ToolScreenHero.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/LineLimitedLabel.h"
#include "Shared/Components/SoftShadow.h"
#include "Shared/Components/ToolArtworkView.h"
#include "Shared/Components/WidgetStyle.h"
#include "Shared/ToolArtworkResolver.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kHeroIconTile = 44;
constexpr qreal kIconCorner = 11;
constexpr int kArtworkTile = 80;
constexpr qreal kArtworkCorner = 12;
constexpr int kArtworkSide = 72;
constexpr qreal kHeroCardCorner = 14;

// Sets both text roles, so the colour holds whichever of the two a widget draws with. The palette
// comes in by value and keeps its other roles.
QPalette textPalette(const QColor& color, QPalette palette)
{
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    return palette;
}
} // namespace

ToolScreenHero::ToolScreenHero(const QString& title, const QString& subtitle, const QString& systemImage,
                               ToolCategory category, const std::optional<ToolArtwork>& artwork, const QString& toolId,
                               QWidget* parent)
    : QWidget(parent), m_systemImage(systemImage), m_category(category),
      m_artwork(ToolArtworkResolver::resolve(title, systemImage, artwork, toolId)), m_iconSlot(new QWidget(this))
{
    setObjectName(QStringLiteral("tool-screen-hero"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);

    auto* row = WidgetStyle::rowLayout(this, 16, {18, 12, 18, 12});

    // The tile itself is painted by the hero, so its shadow can reach past the slot.
    m_iconSlot->setFixedSize(kHeroIconTile, kHeroIconTile);
    row->addWidget(m_iconSlot, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(0);
    auto* titleLabel = new QLabel(AppLocalization::string(title), this);
    titleLabel->setObjectName(QStringLiteral("tool-screen-hero-title"));
    titleLabel->setFont(AppFont::font(16, QFont::Bold));
    titleLabel->setPalette(textPalette(AppTheme::ink(), titleLabel->palette()));
    titleLabel->setWordWrap(true);
    titleLabel->setTextFormat(Qt::PlainText);
    auto* subtitleLabel = new LineLimitedLabel(AppLocalization::string(subtitle), 2, this);
    subtitleLabel->setObjectName(QStringLiteral("tool-screen-hero-subtitle"));
    subtitleLabel->setFont(AppFont::font(12));
    subtitleLabel->setColor(AppTheme::mutedInk());
    // Equal stretches above and below keep the two texts together in the vertical middle, however
    // tall the row gets.
    column->addStretch();
    column->addWidget(titleLabel);
    column->addSpacing(3);
    column->addWidget(subtitleLabel);
    column->addStretch();
    row->addLayout(column, 1);

    // Without artwork m_artworkSlot stays null, which paintEvent tests before it draws the tint.
    if (m_artwork) {
        m_artworkSlot = new QWidget(this);
        m_artworkSlot->setFixedSize(kArtworkTile, kArtworkTile);
        auto* view = new ToolArtworkView(*m_artwork, m_artworkSlot);
        view->setObjectName(QStringLiteral("tool-screen-hero-artwork"));
        view->setCornerRadius(10);
        // (80 - 72) / 2 leaves 4 pixels of the tinted tile showing around the view. The slot has
        // no layout, so the view is placed by hand; that holds because the slot's size is fixed.
        const int inset = (kArtworkTile - kArtworkSide) / 2;
        view->setGeometry(inset, inset, kArtworkSide, kArtworkSide);
        row->addWidget(m_artworkSlot, 0, Qt::AlignVCenter);
    }
}

void ToolScreenHero::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);

    // Half a pixel in on each side puts the 1-pixel outline on whole pixels and inside the widget:
    // at a width of 300 the card runs from 0.5 to 299.5.
    const QRectF card = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(AppTheme::srgb(0, 0, 0, 0.06), 1));
    p.setBrush(AppTheme::srgb(1, 1, 1));
    p.drawRoundedRect(card, kHeroCardCorner, kHeroCardCorner);

    const QRectF tile = QRectF(m_iconSlot->geometry());
    // The shadow comes before the tile, which then covers its middle.
    SoftShadow::paint(p, tile, kIconCorner, AppTheme::srgb(0, 0, 0, 0.12), 2.5, QPointF(0, 1.5));
    const IconGradient gradient = AppTheme::iconGradient(std::nullopt, m_category);
    QLinearGradient fill(tile.topLeft(), tile.bottomRight());
    fill.setColorAt(0, gradient.first);
    fill.setColorAt(1, gradient.second);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(tile, kIconCorner, kIconCorner);
    // The symbol grows with the app's font scale but stops at 30, which leaves (44 - 30) / 2 = 7
    // pixels of tile on each side.
    const int symbolSide = std::min(30, int(std::lround(AppFont::scaled(21))));
    const QRectF symbolRect(tile.center().x() - symbolSide / 2.0, tile.center().y() - symbolSide / 2.0, symbolSide,
                            symbolSide);
    p.drawImage(symbolRect,
                SymbolImage::image(m_systemImage, QSize(symbolSide, symbolSide), Qt::white, devicePixelRatioF()));

    // The pen is still off from the icon tile, so the tint gets no outline.
    if (m_artworkSlot) {
        QColor tint = AppTheme::accent(m_category);
        tint.setAlphaF(0.08f);
        p.setBrush(tint);
        p.drawRoundedRect(QRectF(m_artworkSlot->geometry()), kArtworkCorner, kArtworkCorner);
    }
}
