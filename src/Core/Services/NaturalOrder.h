#pragma once

#include <QCollator>
#include <QStringList>

// Orders file names as a file manager does: digit runs by their value, letter case ignored,
// equal names kept in their order ("part99" before "part100").
namespace NaturalOrder {
// The collator of this order, for lists of other things than paths.
QCollator collator();
// Sorts paths by their last component; stable.
void sortPathsByFileName(QStringList& paths, bool ascending = true);
} // namespace NaturalOrder
