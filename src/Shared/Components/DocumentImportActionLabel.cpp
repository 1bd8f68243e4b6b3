/*
 * Paints a rounded blue box with an icon and a title centred as one unit, and shortens the title
 * when the box is too narrow. The size hints and paintEvent() use the same icon side, spacing and
 * padding, so a change to one has to be made in the other.
 */
#include "Shared/Components/DocumentImportActionLabel.h"

#include "Core/Localization/AppLocalization.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/Components/DocumentImportActionButton.h"

#include <QPainter>

namespace {
constexpr int kImportVPadding = 16;
constexpr int kImportSpacing = 8;
constexpr qreal kImportCorner = 16;
} // namespace

DocumentImportActionLabel::DocumentImportActionLabel(const QString& title, const QString& systemImage, QWidget* parent)
    : QWidget(parent), m_text(AppLocalization::string(title)), m_systemImage(systemImage)
{
    setObjectName(QStringLiteral("document-import-action"));
    setAccessibleName(m_text);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFont(AppFont::font(17, QFont::DemiBold));
}

// The icon grows with the font: 17 pixels give 19.55, rounded to 20. The font has to be sized in
// pixels, since pixelSize() is -1 for one sized in points.
int DocumentImportActionLabel::iconSide() const
{
    return int(std::lround(font().pixelSize() * 1.15));
}

QSize DocumentImportActionLabel::sizeHint() const
{
    const QFontMetrics fm = fontMetrics();
    // The 32 is the padding of both sides together. With a 20 pixel icon the width is 60 plus the
    // title, and the height at least 52.
    return QSize(iconSide() + kImportSpacing + fm.horizontalAdvance(m_text) + 32,
                 std::max(fm.height(), iconSide()) + 2 * kImportVPadding);
}

QSize DocumentImportActionLabel::minimumSizeHint() const
{
    // Leaves out the title, which paintEvent() can elide, so a layout may squeeze the label down
    // to its icon and padding.
    return QSize(iconSide() + 32, sizeHint().height());
}

void DocumentImportActionLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(DocumentImportActionButton::blue());
    p.drawRoundedRect(QRectF(rect()), kImportCorner, kImportCorner);

    const QFontMetrics fm = fontMetrics();
    const int icon = iconSide();
    // At a width of 200 with a 20 pixel icon, 140 remain for the title; the lower bound of 0
    // covers a widget narrower than its padding.
    const QString label = fm.elidedText(m_text, Qt::ElideRight, std::max(0, width() - 32 - icon - kImportSpacing));
    // Measures the elided text, so a shortened title is centred as well: 100 pixels of text in
    // that width start the icon at 36.
    const qreal left = (width() - (icon + kImportSpacing + fm.horizontalAdvance(label))) / 2.0;
    const QRectF iconRect(left, (height() - icon) / 2.0, icon, icon);
    p.drawImage(iconRect, SymbolImage::image(m_systemImage, QSize(icon, icon), Qt::white, devicePixelRatioF()));
    p.setPen(Qt::white);
    // The rectangle reaches past the right edge, which does no harm: the text is left-aligned and
    // already cut to fit.
    p.drawText(QRectF(iconRect.right() + kImportSpacing, 0, width(), height()), Qt::AlignLeft | Qt::AlignVCenter,
               label);
}
