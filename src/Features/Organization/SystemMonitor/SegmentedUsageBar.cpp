/*
 * Paints proportional coloured blocks as one rounded strip. setSegments() stores the list and asks
 * for a repaint only when something differs; paintEvent() works out the pixel widths afresh from
 * the current widget width, so a resize needs no handling of its own.
 */
#include "Features/Organization/SystemMonitor/SegmentedUsageBar.h"

#include "Shared/MonitorDisplay.h"

#include <QPainter>
#include <QPainterPath>

SegmentedUsageBar::SegmentedUsageBar(QWidget* parent) : QWidget(parent)
{
    setFixedHeight(9);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
}

void SegmentedUsageBar::setSegments(const QList<Segment>& segments)
{
    bool same = segments.size() == m_segments.size();
    // The sizes are compared first, so the loop never indexes past the end of a shorter list.
    for (qsizetype i = 0; same && i < segments.size(); ++i)
        same = segments[i].fraction == m_segments[i].fraction && segments[i].color == m_segments[i].color;
    if (same)
        return;
    m_segments = segments;
    update();
}

void SegmentedUsageBar::paintEvent(QPaintEvent*)
{
    QList<double> fractions;
    for (const Segment& segment : m_segments)
        fractions.append(segment.fraction);
    const QList<double> widths = MonitorDisplay::segmentWidths(fractions, width());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    double x = 0;
    QPainterPath outline;
    const double rowWidth = [&] {
        double total = 0;
        for (double w : widths)
            total += w;
        // Widths of 100, 50 and 30 with a gap of 2 give 180 + 2 × 2 = 184; the max keeps an empty
        // list from counting minus one gap.
        return total + MonitorDisplay::kSegmentGap * std::max<qsizetype>(0, widths.size() - 1);
    }();
    outline.addRoundedRect(QRectF(0, 0, rowWidth, height()), 5, 5);
    painter.setClipPath(outline);
    painter.setPen(Qt::NoPen);
    for (qsizetype i = 0; i < m_segments.size(); ++i) {
        painter.setBrush(m_segments[i].color);
        painter.drawRect(QRectF(x, 0, widths[i], height()));
        x += widths[i] + MonitorDisplay::kSegmentGap;
    }
}
