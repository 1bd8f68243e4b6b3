#pragma once

#include <QPointF>

// Where the before-and-after divider and its handle sit in an area `width` wide, and where a
// drag puts the divider (a fraction of the width).
namespace ComparisonSliderGeometry {
inline constexpr double dividerWidth = 2.5;
inline constexpr double handleDiameter = 28;
inline constexpr double minimumDragDistance = 10;
inline constexpr double lowestPosition = 0.02;
inline constexpr double highestPosition = 0.98;

// The divider's left edge: width × position, kept inside the area.
double dividerX(double width, double position);
// The handle's centre: width × position, kept a handle's radius inside the area.
double handleCenterX(double width, double position);
// The position of a drag at `x`: x ÷ width within 0.02…0.98; a zero or broken width gives a
// bound, never a failure.
double positionForDrag(double x, double width);
// Whether a drag from `start` has gone far enough to move the divider.
bool dragHasStarted(const QPointF& start, const QPointF& current);
} // namespace ComparisonSliderGeometry
