/*
 * Draws a small round gauge with a symbol at its centre. setRing() stores the figures and asks for
 * a repaint only if the picture would change; paintEvent() then draws track, arc and symbol from
 * the stored values.
 */
#include "Features/Organization/SystemMonitor/GaugeRingView.h"

#include "Features/Organization/SystemMonitor/MonitorDisplay.h"
#include "Platform/Symbols/SymbolImage.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kSide = 48;
constexpr double kLineWidth = 4.5;
} // namespace

GaugeRingView::GaugeRingView(QWidget* parent)
    : GaugeRingView(kSide, kLineWidth, 17, parent)
{
}

GaugeRingView::GaugeRingView(int side, double lineWidth, int iconSide, QWidget* parent)
    : QWidget(parent)
    , m_lineWidth(lineWidth)
    , m_iconSide(iconSide)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

void GaugeRingView::setRing(double ratio, const QColor& color, const QString& icon, bool measured)
{
    // A change below half a degree of the ring shows nothing: no repaint for it.
    const auto step = [](double r) { return std::isfinite(r) ? std::llround(r * 720.0) : -1LL; };
    // Rounded steps are compared, 720 to a full ring: 0.5 and 0.5005 both give 360, while 0.501
    // gives 361. Slow drift therefore still repaints once it crosses a step. Ratios that are not
    // finite all count as -1.
    const bool visible = step(ratio) != step(m_ratio) || color != m_color || icon != m_icon || measured != m_measured;
    // Stored even without a repaint, so ratio() returns the latest figure.
    m_ratio = ratio;
    m_measured = measured;
    m_color = color;
    m_icon = icon;
    if (visible)
        update();
}

void GaugeRingView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double line = m_lineWidth;
    // The pen is centred on its path, so half its width is taken off each side: 48 with a 4.5 line
    // leaves a 43.5 circle, unclipped.
    const QRectF circle = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);

    QColor track = m_color;
    track.setAlphaF(0.15f);
    painter.setPen(QPen(track, line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);

    // Qt angles run counter-clockwise from three o'clock in 1/16 degree: start at twelve
    // and sweep negative to run clockwise.
    if (m_measured) {
        const double trim = MonitorDisplay::ringTrim(m_ratio);
        painter.setPen(QPen(m_color, line, Qt::SolidLine, Qt::RoundCap));
        // A trim of 0.25 gives -1440, a quarter turn from twelve to three o'clock.
        painter.drawArc(circle, 90 * 16, -int(std::lround(trim * 360.0 * 16.0)));
    }

    const int iconSide = m_iconSide;
    const QImage image = SymbolImage::image(m_icon, QSize(iconSide, iconSide), m_color, devicePixelRatioF());
    painter.drawImage(QRectF((width() - iconSide) / 2.0, (height() - iconSide) / 2.0, iconSide, iconSide), image);
}
