/*
 * Adds up a group's item sizes; an empty group gives 0.
 */
#include "Core/Models/JunkGroup.h"

qint64 JunkGroup::totalSize() const
{
    qint64 total = 0;
    for (const JunkItem& item : items)
        total += item.size;
    return total;
}
