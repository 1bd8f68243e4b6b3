#include "Shared/Components/GaugeRingView.h"

#include "Platform/Symbols/SymbolImage.h"
#include "Shared/MonitorDisplay.h"

#include <QPainter>

#include <cmath>

namespace {
constexpr int kSide = 48;
constexpr double kLineWidth = 4.5;
// Steps of the arc in a whole ring: half a degree, below what a ring of this size can show.
constexpr int kArcSteps = 720;
} // namespace

GaugeRingView::GaugeRingView(QWidget* parent) : GaugeRingView(kSide, kLineWidth, 17, parent) {}

GaugeRingView::GaugeRingView(int side, double lineWidth, int iconSide, QWidget* parent)
    : QWidget(parent), m_lineWidth(lineWidth), m_iconSide(iconSide)
{
    setFixedSize(side, side);
    setAttribute(Qt::WA_TranslucentBackground);
}

int GaugeRingView::arcStep() const
{
    return m_measured ? int(std::lround(MonitorDisplay::ringTrim(m_ratio) * kArcSteps)) : -1;
}

void GaugeRingView::setRing(double ratio, const QColor& color, const QString& icon, bool measured)
{
    const int shownStep = arcStep();
    const bool restyled = color != m_color || icon != m_icon;
    m_ratio = ratio;
    m_measured = measured;
    m_color = color;
    m_icon = icon;
    if (restyled)
        m_pictures.clear();
    // A change the arc cannot show repaints nothing.
    if (restyled || arcStep() != shownStep)
        update();
}

QPixmap GaugeRingView::renderRing(int step, qreal dpr) const
{
    QPixmap picture(size() * dpr);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    // On the empty picture the track drawn as Source gives what SourceOver gives, and so does an
    // opaque arc over it; Qt fills Source on this thread, where it hands a SourceOver fill of
    // this many spans to worker threads whose wake-ups cost more than the ring itself.
    if (m_color.alpha() == 255)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    const double line = m_lineWidth;
    const QRectF circle = QRectF(rect()).adjusted(line / 2, line / 2, -line / 2, -line / 2);

    QColor track = m_color;
    track.setAlphaF(0.15f);
    painter.setPen(QPen(track, line, Qt::SolidLine, Qt::FlatCap));
    painter.drawEllipse(circle);

    // Qt angles run counter-clockwise from three o'clock in 1/16 degree: start at twelve
    // and sweep negative to run clockwise.
    if (step >= 0) {
        painter.setPen(QPen(m_color, line, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(circle, 90 * 16, -int(std::lround(double(step) / kArcSteps * 360.0 * 16.0)));
    }

    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    const int iconSide = m_iconSide;
    const QImage image = SymbolImage::image(m_icon, QSize(iconSide, iconSide), m_color, dpr);
    painter.drawImage(QRectF((width() - iconSide) / 2.0, (height() - iconSide) / 2.0, iconSide, iconSide), image);
    return picture;
}

void GaugeRingView::paintEvent(QPaintEvent*)
{
    const qreal dpr = devicePixelRatioF();
    if (dpr != m_picturesRatio) {
        m_pictures.clear();
        m_picturesRatio = dpr;
    }
    const int step = arcStep();
    QPixmap picture;
    if (const QPixmap* drawn = m_pictures.object(step)) {
        picture = *drawn;
    } else {
        picture = renderRing(step, dpr);
        m_pictures.insert(step, new QPixmap(picture));
    }
    QPainter painter(this);
    painter.drawPixmap(0, 0, picture);
}
