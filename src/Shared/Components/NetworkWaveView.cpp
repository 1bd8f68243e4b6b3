/*
 * Paints two speed histories as waves over a dashed middle line. setHistories stores the lists and
 * asks for a repaint; paintEvent has MonitorDisplay turn them into paths for the current width and
 * height, so a resize needs no other bookkeeping.
 */
#include "Shared/Components/NetworkWaveView.h"

#include "Shared/AppTheme.h"
#include "Shared/MonitorDisplay.h"

#include <QLinearGradient>
#include <QPainter>

namespace {
QColor withOpacity(QColor color, double opacity)
{
    color.setAlphaF(float(opacity));
    return color;
}
} // namespace

NetworkWaveView::NetworkWaveView(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("monitor-network-wave"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void NetworkWaveView::setHistories(const QList<double>& downloadHistory, const QList<double>& uploadHistory)
{
    // Compared by value, so a tick that brings the same numbers costs no repaint.
    if (downloadHistory == m_downloadHistory && uploadHistory == m_uploadHistory)
        return;
    m_downloadHistory = downloadHistory;
    m_uploadHistory = uploadHistory;
    update();
}

void NetworkWaveView::paintEvent(QPaintEvent*)
{
    const double w = width();
    const double h = height();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);

    QPen middle(withOpacity(AppTheme::ink(), 0.06), 1.0, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dash lengths count in pen widths; with a pen of 1.0 that is 4 units drawn and 4 left out.
    middle.setDashPattern({4.0, 4.0});
    painter.setPen(middle);
    painter.drawLine(QPointF(0, h * 0.5), QPointF(w, h * 0.5));

    // Spans the widget's full height, so the tint at a point depends on its height in the widget,
    // not on the wave.
    QLinearGradient fill(0, 0, 0, h);
    fill.setColorAt(0, withOpacity(MonitorDisplay::green(), 0.35));
    fill.setColorAt(1, withOpacity(MonitorDisplay::green(), 0.02));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawPath(MonitorDisplay::wavePath(m_downloadHistory, w, h));

    // drawPath would otherwise fill the strokes below with the gradient as well.
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(MonitorDisplay::green(), 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(MonitorDisplay::waveStroke(m_downloadHistory, w, h));
    painter.setPen(QPen(MonitorDisplay::cyan(), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(MonitorDisplay::waveStroke(m_uploadHistory, w, h));
}
