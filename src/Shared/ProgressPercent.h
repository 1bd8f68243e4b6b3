#pragma once

#include <QString>

// The whole percentage of a fraction done, truncated ("99%" until the work is complete, so a
// bar never claims 100% early).
namespace ProgressPercent {
int value(double fraction);
QString text(double fraction);
} // namespace ProgressPercent
