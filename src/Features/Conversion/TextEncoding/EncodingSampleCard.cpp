/*
 * Paints one decoding sample by hand on a button without child widgets. The constructor copies the
 * sample and sets the texts for tooltips and screen readers. paintEvent() then works from top to
 * bottom: the name and badge decide where the sample text starts, and that text gets the height
 * that is left. Selection is a flag of its own that a click does not change here, so the owner has
 * to call setSelected().
 */
#include "Features/Conversion/TextEncoding/EncodingSampleCard.h"

#include "Core/Localization/AppLocalization.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <utility>

EncodingSampleCard::EncodingSampleCard(const EncodingSample& sample, QWidget* parent)
    : QAbstractButton(parent), m_sample(sample)
{
    setObjectName(QStringLiteral("text-encoding-sample-")
                  + QString::fromLatin1(SupportedEncodings::converterName(sample.encoding)).toLower());
    setFixedSize(170, 95);
    setCursor(Qt::PointingHandCursor);
    QString name = SupportedEncodings::displayName(sample.encoding);
    // The badge is only painted, so a screen reader learns of the recommendation through the
    // accessible name.
    if (sample.isLikelyValid)
        name += QStringLiteral(" · ") + AppLocalization::string(QStringLiteral("file-tools.推荐"));
    setAccessibleName(name);
    setAccessibleDescription(sample.sampleText);
    setToolTip(sample.sampleText);
}

void EncodingSampleCard::setSelected(bool selected)
{
    // exchange() stores the new value and returns the old one, so a repaint is requested only on a
    // real change.
    if (std::exchange(m_selected, selected) != selected)
        update();
}

void EncodingSampleCard::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inset by half of the 1.5 wide pen: the stroke is centred on the path, so its outer edge
    // meets the widget's edge instead of being cut off.
    const QRectF frame = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QPainterPath shape;
    shape.addRoundedRect(frame, 12, 12);
    QColor wash = m_selected ? AppTheme::teal() : QColor(Qt::white);
    wash.setAlphaF(m_selected ? 0.12f : 0.8f);
    painter.fillPath(shape, wash);
    if (m_selected)
        painter.strokePath(shape, QPen(AppTheme::teal(), 1.5));

    const QRect inner = rect().adjusted(10, 10, -10, -10);
    const QString name = SupportedEncodings::displayName(m_sample.encoding);
    const QFont nameFont = AppFont::font(AppFont::kCaption, QFont::Bold);
    const QFontMetrics nameMetrics(nameFont);
    QRect nameRect(inner.left(), inner.top(), inner.width(), nameMetrics.height());
    // bottom() is the last row inside the rectangle, so adding 7 leaves six empty rows.
    int top = nameRect.bottom() + 7;
    if (m_sample.isLikelyValid) {
        const QFont badgeFont = AppFont::font(9, QFont::Bold);
        const QString badge = AppLocalization::string(QStringLiteral("file-tools.推荐"));
        const QFontMetrics badgeMetrics(badgeFont);
        const int badgeWidth = badgeMetrics.horizontalAdvance(badge) + 8;
        const int badgeHeight = badgeMetrics.height() + 4;
        // Beside the name when both fit, else on a line of its own under it.
        const bool beside = nameMetrics.horizontalAdvance(name) + 4 + badgeWidth <= inner.width();
        // The inner width is 170 - 20 = 150, so a badge 30 wide leaves room beside it for a name
        // of up to 116.
        QRect badgeRect;
        if (beside) {
            badgeRect = QRect(inner.right() - badgeWidth + 1, inner.top() + (nameMetrics.height() - badgeHeight) / 2,
                              badgeWidth, badgeHeight);
            nameRect.setWidth(inner.width() - badgeWidth - 4);
        } else {
            badgeRect = QRect(inner.left(), nameRect.bottom() + 4, badgeWidth, badgeHeight);
            // The badge took a line of its own, so the sample text starts lower and may show fewer
            // lines.
            top = badgeRect.bottom() + 5;
        }
        QPainterPath capsule;
        capsule.addRoundedRect(badgeRect, badgeHeight / 2.0, badgeHeight / 2.0);
        painter.fillPath(capsule, AppTheme::teal());
        painter.setFont(badgeFont);
        painter.setPen(Qt::white);
        painter.drawText(badgeRect, Qt::AlignCenter, badge);
    }
    painter.setFont(nameFont);
    painter.setPen(m_selected ? AppTheme::teal() : AppTheme::ink());
    painter.drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter,
                     nameMetrics.elidedText(name, Qt::ElideRight, nameRect.width()));

    // The reading: at most three lines.
    const QFont sampleFont = AppFont::monospaced(AppFont::kCaption2);
    painter.setFont(sampleFont);
    painter.setPen(m_selected ? AppTheme::ink() : AppTheme::mutedInk());
    // Whole lines only, three at most (Chinese lines come from a taller fallback font).
    QTextLayout layout(m_sample.sampleText, sampleFont);
    QTextOption option;
    // A reading may have no spaces to break at, so lines may break between any two characters.
    option.setWrapMode(QTextOption::WrapAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    for (int count = 0; count < 3; ++count) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(inner.width());
        if (top + y + line.height() > inner.bottom() + 1) {
            line.setPosition(QPointF(0, y)); // below the clip: drawn nowhere
            break;
        }
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // y now holds the height of the accepted lines alone, so the clip hides a rejected line, which
    // draw() would otherwise paint too.
    painter.setClipRect(QRect(inner.left(), top, inner.width(), int(y)));
    layout.draw(&painter, QPointF(inner.left(), top));
}
