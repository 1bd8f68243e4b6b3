/*
 * Paints a card from a StorageSummary: a symbol tile with title and figures, a bar split by
 * category, and a legend. setSummary() stores the figures and schedules a repaint, and
 * paintEvent() asks the stored summary for segments at the bar's current width, so nothing derived
 * is kept between paints. sizeHint() adds up the same heights and gaps that paintEvent() steps
 * through, so a change to one has to be made in the other.
 */
#include "Features/Home/StorageSummaryView.h"

#include "Core/Localization/AppLocalization.h"
#include "Features/Home/RecentFileDescription.h"
#include "Platform/Symbols/SymbolImage.h"
#include "Shared/AppFont.h"
#include "Shared/AppTheme.h"
#include "Shared/Components/ToolSurface.h"

#include <QPainter>
#include <QPainterPath>

StorageSummaryView::StorageSummaryView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("recent-storage-summary"));
    // A layout may stretch the card sideways but keeps its height at the one sizeHint() works out.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ToolSurface::apply(this, AppTheme::accent(ToolCategory::Organization));
}

void StorageSummaryView::setSummary(const StorageSummary& summary)
{
    m_summary = summary;
    update();
}

QString StorageSummaryView::summaryText() const
{
    return AppLocalization::formatCount(m_summary.count, L10N_KEY("recent.storage-summary.one.format"),
                                        L10N_KEY("recent.storage-summary.format"),
                                        {m_summary.count, RecentFileDescription::sizeText(m_summary.totalFileSize)});
}

QSize StorageSummaryView::sizeHint() const
{
    const int legend = QFontMetrics(AppFont::font(11)).height();
    return QSize(400, 16 + 42 + 14 + 8 + 14 + legend + 16);
}

void StorageSummaryView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor accent = AppTheme::accent(ToolCategory::Organization);
    const QRectF content = QRectF(rect()).adjusted(16, 16, -16, -16);

    // Header: drive symbol on its tile, title and figures.
    const QRectF tile(content.left(), content.top(), 42, 42);
    QColor tileFill = accent;
    tileFill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tileFill);
    painter.drawRoundedRect(tile, 14, 14);
    painter.drawImage(
        QRectF(tile.center() - QPointF(10, 10), QSizeF(20, 20)),
        SymbolImage::image(QStringLiteral("externaldrive.fill"), QSize(20, 20), accent, devicePixelRatioF()));
    const QFont headline = AppFont::font(15, QFont::DemiBold);
    const QFont footnote = AppFont::font(12);
    const qreal textLeft = tile.right() + 12;
    painter.setFont(headline);
    painter.setPen(AppTheme::ink());
    const int headlineHeight = QFontMetrics(headline).height();
    painter.drawText(QRectF(textLeft, tile.top() + 1, content.right() - textLeft, headlineHeight),
                     Qt::AlignLeft | Qt::AlignVCenter, AppLocalization::string(QStringLiteral("recent.storage-title")));
    painter.setFont(footnote);
    painter.setPen(AppTheme::mutedInk());
    // Placed 3 below the headline: with a headline 18 high, this line starts 22 under the tile's
    // top edge.
    painter.drawText(QRectF(textLeft, tile.top() + 1 + headlineHeight + 3, content.right() - textLeft,
                            QFontMetrics(footnote).height()),
                     Qt::AlignLeft | Qt::AlignVCenter, summaryText());

    // Breakdown bar.
    const QRectF bar(content.left(), tile.bottom() + 14, content.width(), 8);
    QPainterPath capsule;
    capsule.addRoundedRect(bar, 4, 4);
    // The clip rounds the ends of the bar and cuts off what runs past it when small segments were
    // raised to their minimum width. It must be undone before the legend, which lies outside the
    // capsule and would not show.
    painter.save();
    painter.setClipPath(capsule);
    const QList<StorageSummary::Segment> segments = m_summary.segments(bar.width());
    if (m_summary.totalFileSize == 0) {
        painter.fillRect(bar, QColor(60, 60, 67, int(0.6 * 0.2 * 255))); // secondary label at 20 %
    } else {
        qreal x = bar.left();
        for (const StorageSummary::Segment& segment : segments) {
            painter.fillRect(QRectF(x, bar.top(), segment.width, bar.height()),
                             StorageSummary::color(segment.category));
            // Adds back the gap that segments() took off: on a bar 400 wide, a quarter share is
            // painted 98 wide and the next one starts 100 further on.
            x += segment.width + 2;
        }
    }
    painter.restore();

    // Legend.
    const QFont caption = AppFont::font(11);
    painter.setFont(caption);
    const QFontMetrics metrics(caption);
    qreal x = content.left();
    const qreal legendTop = bar.bottom() + 14;
    for (ProcessedFileCategory category : m_summary.legendCategories()) {
        const QString text = AppLocalization::string(StorageSummary::legendKey(category)) + u' '
                             + RecentFileDescription::sizeText(m_summary.size(category));
        painter.setPen(Qt::NoPen);
        painter.setBrush(StorageSummary::color(category));
        // The dot is 6 across, so starting 3 above the middle of the text line centres it on the
        // text.
        painter.drawEllipse(QRectF(x, legendTop + metrics.height() / 2.0 - 3, 6, 6));
        x += 6 + 4;
        painter.setPen(AppTheme::mutedInk());
        const int width = metrics.horizontalAdvance(text);
        painter.drawText(QRectF(x, legendTop, width + 1, metrics.height()), Qt::AlignLeft | Qt::AlignVCenter, text);
        // Entries follow one another in a single row: a text 80 wide moves the next dot on by 6 +
        // 4 + 80 + 12 = 102.
        x += width + 12;
    }
}
