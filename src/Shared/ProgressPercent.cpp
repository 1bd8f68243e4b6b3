#include "Shared/ProgressPercent.h"

#include <algorithm>
#include <cmath>

int ProgressPercent::value(double fraction)
{
    if (!std::isfinite(fraction) || fraction <= 0)
        return 0;
    if (fraction >= 1.0)
        return 100;
    // The small allowance keeps 0.29 from reading 28 through binary rounding; below one the
    // result stays at most 99.
    return std::min(99, int(std::floor(fraction * 100.0 + 1e-9)));
}

QString ProgressPercent::text(double fraction)
{
    return QString::number(value(fraction)) + u'%';
}
