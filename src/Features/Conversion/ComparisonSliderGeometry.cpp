/*
 * Pure arithmetic that keeps a divider and its handle inside an area and turns a drag into a
 * clamped fraction.
 */
#include "Features/Conversion/ComparisonSliderGeometry.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace ComparisonSliderGeometry {

double dividerX(double width, double position)
{
    return std::max(0.0, std::min(width * position, width - dividerWidth));
}

double handleCenterX(double width, double position)
{
    return std::max(handleDiameter / 2, std::min(width * position, width - handleDiameter / 2));
}

double positionForDrag(double x, double width)
{
    const double raw = x / width;
    // 0 ÷ 0 is NaN, which min and max cannot clamp; 5 ÷ 0 is infinity, which they cut to 0.98.
    if (std::isnan(raw))
        return lowestPosition;
    return std::max(std::min(raw, highestPosition), lowestPosition);
}

bool dragHasStarted(const QPointF& start, const QPointF& current)
{
    return QLineF(start, current).length() >= minimumDragDistance;
}

} // namespace ComparisonSliderGeometry
